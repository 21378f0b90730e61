/*
 * Draws the program's pictures in code with QPainter: the main window's button glyphs and the
 * application icon. ButtonGlyph paints one of four small pictures onto a transparent pixmap, each
 * through its own helper. Two of those helpers share DrawArrow for a line with a two-stroke head.
 * DrawApplicationIcon paints the icon once on a 64-unit grid scaled to the asked size, and
 * ApplicationIcon gathers it at several sizes into one QIcon.
 */
#include "ui/glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vellum {

namespace {

// The side of every button glyph in pixels; the helpers' coordinates all lie within it.
constexpr int GlyphSize = 16;

// An arrow from From to To with a head of HeadSize.
void DrawArrow(QPainter& P, QPointF From, QPointF To, qreal HeadSize) {
  P.drawLine(From, To);
  // The line runs back from the tip, so turning it by 40 degrees each way gives the two strokes of
  // the head, starting at To. For From (8, 1.5) and To (8, 9.5) the line points up, at 90 degrees,
  // and the strokes leave the tip at 130 and 50 degrees.
  const QLineF Line(To, From);
  QLineF Left = Line, Right = Line;
  Left.setLength(HeadSize);
  Right.setLength(HeadSize);
  Left.setAngle(Line.angle() + 40);
  Right.setAngle(Line.angle() - 40);
  P.drawLine(Left);
  P.drawLine(Right);
}

void DrawImport(QPainter& P) {
  // A tray with an arrow dropping into it.
  P.setPen(QPen(QColor(70, 70, 70), 1.2));
  P.setBrush(QColor(230, 230, 220));
  P.drawRect(QRectF(2.5, 10.5, 11, 4));
  P.setPen(QPen(QColor(20, 110, 40), 2, Qt::SolidLine, Qt::RoundCap));
  DrawArrow(P, QPointF(8, 1.5), QPointF(8, 9.5), 4);
}

void DrawUpdate(QPainter& P) {
  // A floppy disk.
  P.setPen(QPen(QColor(25, 45, 110), 1));
  P.setBrush(QColor(55, 90, 180));
  QPainterPath Body;
  // The half-pixel corners put a 1-pixel pen on pixel centres, so the edges stay sharp under
  // antialiasing.
  Body.moveTo(1.5, 1.5);
  Body.lineTo(12.5, 1.5);
  Body.lineTo(14.5, 3.5);
  Body.lineTo(14.5, 14.5);
  Body.lineTo(1.5, 14.5);
  Body.closeSubpath();
  P.drawPath(Body);
  P.setBrush(QColor(235, 235, 235));
  P.drawRect(QRectF(4.5, 1.5, 7, 4.5));
  P.setBrush(QColor(250, 250, 250));
  P.drawRect(QRectF(3.5, 8.5, 9, 6));
  P.setPen(QPen(QColor(150, 150, 150), 1));
  P.drawLine(QPointF(5, 10.5), QPointF(11, 10.5));
  P.drawLine(QPointF(5, 12.5), QPointF(11, 12.5));
}

void DrawRevert(QPainter& P) {
  // An arrow turning back.
  P.setPen(QPen(QColor(180, 90, 20), 2, Qt::SolidLine, Qt::RoundCap));
  P.setBrush(Qt::NoBrush);
  // Qt takes arc angles in sixteenths of a degree: this starts at the top and sweeps 270 degrees
  // clockwise.
  P.drawArc(QRectF(3, 3, 10, 10), 90 * 16, -270 * 16);
  P.setPen(Qt::NoPen);
  P.setBrush(QColor(180, 90, 20));
  QPolygonF Head;
  // The head sits where the arc starts, at its top point (8, 3), and points left.
  Head << QPointF(8, 0.5) << QPointF(8, 6.5) << QPointF(4, 3.5);
  P.drawPolygon(Head);
}

void DrawQuit(QPainter& P) {
  // A door with an arrow leaving through it.
  P.setPen(QPen(QColor(90, 60, 30), 1));
  P.setBrush(QColor(160, 110, 60));
  P.drawRect(QRectF(2.5, 1.5, 7, 13));
  P.setBrush(QColor(240, 200, 80));
  P.drawEllipse(QPointF(8, 8), 0.8, 0.8);
  P.setPen(QPen(QColor(200, 30, 30), 2, Qt::SolidLine, Qt::RoundCap));
  DrawArrow(P, QPointF(9, 8), QPointF(15, 8), 3.5);
}

}  // namespace

QIcon ButtonGlyph(TGlyph Glyph) {
  QPixmap Pixmap(GlyphSize, GlyphSize);
  // A new pixmap's contents are undefined, so it is cleared first.
  Pixmap.fill(Qt::transparent);
  QPainter P(&Pixmap);
  P.setRenderHint(QPainter::Antialiasing);
  // A value outside the four cases leaves the glyph blank.
  switch (Glyph) {
    case TGlyph::Import:
      DrawImport(P);
      break;
    case TGlyph::Update:
      DrawUpdate(P);
      break;
    case TGlyph::Revert:
      DrawRevert(P);
      break;
    case TGlyph::Quit:
      DrawQuit(P);
      break;
  }
  // Painting ends before the pixmap is handed to the icon.
  P.end();
  return QIcon(Pixmap);
}

QImage DrawApplicationIcon(int Size) {
  QImage Image(Size, Size, QImage::Format_ARGB32_Premultiplied);
  // A new image's contents are undefined, so it is cleared first.
  Image.fill(Qt::transparent);
  QPainter P(&Image);
  P.setRenderHint(QPainter::Antialiasing);
  // Everything below is drawn on a 64 x 64 grid: at Size 16 the factor is 0.25, and the
  // 44-unit-wide sheet becomes 11 pixels.
  P.scale(Size / 64.0, Size / 64.0);
  // The sheet, its top edge rolled.
  P.setPen(QPen(QColor(120, 95, 55), 2));
  P.setBrush(QColor(243, 230, 198));
  P.drawRoundedRect(QRectF(10, 8, 44, 50), 4, 4);
  P.setBrush(QColor(225, 205, 160));
  P.drawRoundedRect(QRectF(6, 4, 52, 9), 4.5, 4.5);
  // Lines of text, the third in the marker's colour.
  P.setPen(QPen(QColor(60, 60, 60), 3, Qt::SolidLine, Qt::RoundCap));
  // The y of each line of text, with its right end in Ends at the same index.
  const qreal Lines[] = {22, 30, 38, 46};
  const qreal Ends[] = {46, 40, 44, 34};
  for (int I = 0; I < 4; ++I) {
    if (I == 2)
      P.setPen(QPen(QColor(200, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
    else
      P.setPen(QPen(QColor(60, 60, 60), 3, Qt::SolidLine, Qt::RoundCap));
    P.drawLine(QPointF(17, Lines[I]), QPointF(Ends[I], Lines[I]));
  }
  // A quill across the corner.
  P.setPen(QPen(QColor(40, 70, 140), 2));
  P.setBrush(QColor(90, 130, 210));
  QPainterPath Quill;
  Quill.moveTo(60, 30);
  // Two curves from (60, 30) to (40, 58) and back again enclose the quill's blade.
  Quill.cubicTo(54, 36, 46, 48, 40, 58);
  Quill.cubicTo(48, 52, 58, 42, 60, 30);
  P.drawPath(Quill);
  P.end();
  return Image;
}

QIcon ApplicationIcon() {
  QIcon Icon;
  // Each size is painted afresh rather than scaled from one image.
  for (int Size : {16, 24, 32, 48, 64, 128, 256})
    Icon.addPixmap(QPixmap::fromImage(DrawApplicationIcon(Size)));
  return Icon;
}

}  // namespace vellum
