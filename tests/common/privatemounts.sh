#!/bin/sh
# Runs a test program in a mount namespace of its own, so that the file systems it mounts
# (tests/common/fullfolder.h) are seen by it alone and go with it. Without the right to
# make one the program runs as it is, and those tests skip.
for options in "--mount" "--map-root-user --mount"; do
    # shellcheck disable=SC2086
    if unshare $options --propagation private true 2>/dev/null; then
        # shellcheck disable=SC2086
        exec unshare $options --propagation private env BRENVIK_PRIVATE_MOUNTS=1 "$@"
    fi
done
exec "$@"
