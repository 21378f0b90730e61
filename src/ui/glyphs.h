// The program's own pictures, drawn in code: the 16 x 16 glyphs of the main window's buttons
// and the application icon. Needs a QGuiApplication (pixmaps).
#pragma once

#include <QIcon>
#include <QImage>

namespace vellum {

enum class TGlyph { Import, Update, Revert, Quit };

// A 16 x 16 glyph.
QIcon ButtonGlyph(TGlyph Glyph);

// The application icon at Size x Size pixels: a sheet of vellum with lines of text and a
// coloured marker, the program's mark. Works without a QGuiApplication.
QImage DrawApplicationIcon(int Size);
// The icon at the sizes a desktop asks for.
QIcon ApplicationIcon();

}  // namespace vellum
