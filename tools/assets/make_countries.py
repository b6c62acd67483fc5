#!/usr/bin/env python3
"""Writes assets/countriesList/countries.json from Debian's iso-codes data.

The list is ordered by the three-letter code and carries Kosovo (user-assigned
code UNK), which ISO 3166-1 leaves out but the service-request form offers.
Run by hand when iso-codes changes; the output is committed.
"""
import json
import pathlib
import sys

SOURCE = pathlib.Path("/usr/share/iso-codes/json/iso_3166-1.json")


def main() -> int:
    entries = json.loads(SOURCE.read_text(encoding="utf-8"))["3166-1"]
    entries.append({"alpha_2": "XK", "alpha_3": "UNK", "name": "Republic of Kosovo", "common_name": "Kosovo"})
    countries = []
    for e in sorted(entries, key=lambda e: e["alpha_3"]):
        common = e.get("common_name", e["name"])
        countries.append({
            "name": {"common": common, "official": e.get("official_name", e["name"])},
            "cca2": e["alpha_2"],
            "cca3": e["alpha_3"],
        })
    out = pathlib.Path(__file__).resolve().parents[2] / "assets/countriesList/countries.json"
    out.write_text(json.dumps(countries, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")
    print(f"{len(countries)} countries written to {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
