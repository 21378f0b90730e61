// TDisplayTexts: texts converted for display once and kept, each by a number its owner gives it
// (a reference record, say), so that a cell painted again takes the kept text instead of
// converting it from the code page anew. The owner clears it whenever what a number stands for
// changes. At most MaxKept texts are kept: scrolling through a large table keeps the screens
// seen last, not the whole table.
#pragma once

#include <QHash>
#include <QString>

#include <cstddef>

namespace vellum {

class TDisplayTexts {
 public:
  static constexpr qsizetype MaxKept = 1 << 16;

  // The text kept for Key, made by Convert() the first time it is asked for. The reference
  // stays valid until the next Get or Clear.
  template <typename TConvert>
  const QString& Get(size_t Key, TConvert&& Convert) {
    if (const auto At = FTexts.constFind(Key); At != FTexts.constEnd()) return *At;
    if (FTexts.size() >= MaxKept) FTexts.clear();
    return *FTexts.insert(Key, Convert());
  }
  void Clear() { FTexts.clear(); }
  qsizetype Count() const noexcept { return FTexts.size(); }

 private:
  QHash<size_t, QString> FTexts;
};

}  // namespace vellum
