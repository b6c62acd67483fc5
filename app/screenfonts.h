#pragma once

#include <QString>

// The faces the screens draw with, added to the font database from the program's
// resources where they lie, uncopied. A font added by its file name is read into
// memory by the database and again by every thread that draws with it (some 3 MB for
// the two faces at the login's first frame).
class ScreenFonts
{
public:
    // The regular face, which becomes the application's font, and the bold one, which
    // the screens name by its family.
    static void install();
    // Adds the font at a resource path; returns its first family, or an empty string
    // when the resource is missing or holds no font.
    static QString add(const QString& resourcePath);
};
