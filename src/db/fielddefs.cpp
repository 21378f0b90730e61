/*
 * Implements field definitions and their lists as a tree. Each definition keeps a pointer to the
 * list that holds it, so it finds its parent through that list and builds its full name by walking
 * up. A child list is created only when ChildDefs is first called. TFieldDefs refuses empty and
 * duplicate names, numbers a definition by its position when no number is given, and flattens the
 * tree depth first. SameFieldName compares ASCII names without the locale and falls back to the
 * locale only when a byte above 0x7F appears.
 */
#include "db/fielddefs.h"

#include "rtl/localecompare.h"

namespace vellum {

TFieldDef::TFieldDef(TFieldDefs* Collection, std::string Name, TFieldType DataType, int Size,
                     bool Required, int FieldNo)
    : FCollection(Collection),
      FName(std::move(Name)),
      FDataType(DataType),
      FSize(Size),
      FRequired(Required),
      FFieldNo(FieldNo) {}

TFieldDef::~TFieldDef() = default;

TFieldDef* TFieldDef::ParentDef() const noexcept {
  return FCollection ? FCollection->ParentDef() : nullptr;
}

std::string TFieldDef::FullName() const {
  const TFieldDef* Parent = ParentDef();
  // Recursion up the parents: a child "City" under "Address" yields "Address.City", and a
  // grandchild adds one more prefix.
  return Parent ? Parent->FullName() + "." + FName : FName;
}

bool TFieldDef::HasChildDefs() const noexcept {
  return FChildDefs && !FChildDefs->IsEmpty();
}

TFieldDefs& TFieldDef::ChildDefs() {
  // Created on first access, so HasChildDefs stays false after a call here until a child is
  // actually added.
  if (!FChildDefs) FChildDefs = std::make_unique<TFieldDefs>(this);
  return *FChildDefs;
}

TFieldDef* TFieldDefs::Add(std::string Name, TFieldType DataType, int Size, bool Required,
                           int FieldNo) {
  if (Name.empty()) DatabaseError("Field name missing");
  // Uniqueness is checked only within this list, so a child of another definition may share the
  // name.
  if (FindDef(Name)) DatabaseErrorFmt(SDuplicateFieldName, Name);
  // With two definitions already in the list, FieldNo 0 becomes 3, the 1-based position of the new
  // one.
  if (FieldNo == 0) FieldNo = Count() + 1;
  FItems.push_back(
      std::make_unique<TFieldDef>(this, std::move(Name), DataType, Size, Required, FieldNo));
  return FItems.back().get();
}

TFieldDef* TFieldDefs::Items(int Index) const {
  if (Index < 0 || Index >= Count()) DatabaseError(SFieldIndexError);
  return FItems[static_cast<size_t>(Index)].get();
}

int TFieldDefs::IndexOf(std::string_view Name) const {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (SameFieldName(FItems[I]->Name(), Name)) return static_cast<int>(I);
  return -1;
}

TFieldDef* TFieldDefs::FindDef(std::string_view Name) const {
  const int I = IndexOf(Name);
  return I < 0 ? nullptr : FItems[static_cast<size_t>(I)].get();
}

TFieldDef* TFieldDefs::Find(std::string_view Name) const {
  TFieldDef* Def = FindDef(Name);
  if (!Def) DatabaseErrorFmt(SFieldNotFound, Name);
  return Def;
}

std::vector<TFieldDef*> TFieldDefs::FlatList() const {
  std::vector<TFieldDef*> List;
  AppendFlat(List);
  return List;
}

void TFieldDefs::AppendFlat(std::vector<TFieldDef*>& List) const {
  for (const auto& Def : FItems) {
    List.push_back(Def.get());
    // Depth first, so a parent's children come before its next sibling: A(A1, A2), B gives A, A1,
    // A2, B.
    if (Def->ChildDefsIfAny()) Def->ChildDefsIfAny()->AppendFlat(List);
  }
}

bool SameFieldName(std::string_view A, std::string_view B) {
  if (A.size() == B.size()) {
    bool Ascii = true;
    size_t I = 0;
    for (; I < A.size(); ++I) {
      const unsigned char X = static_cast<unsigned char>(A[I]);
      const unsigned char Y = static_cast<unsigned char>(B[I]);
      // Any byte of 0x80 or above in either name leaves the fast loop and sends the comparison to
      // AnsiSameText.
      if ((X | Y) >= 0x80) {
        Ascii = false;
        break;
      }
      // Only 'A'..'Z' are folded, by setting bit 0x20: 'Q' (0x51) becomes 'q' (0x71); digits and
      // '_' stay as they are.
      const unsigned char FX = (X >= 'A' && X <= 'Z') ? X | 0x20 : X;
      const unsigned char FY = (Y >= 'A' && Y <= 'Z') ? Y | 0x20 : Y;
      if (FX != FY) return false;
    }
    if (Ascii) return true;
  } else if (A.size() + B.size() > 0) {
    // Different lengths can still be equal only through non-ASCII characters.
    bool Ascii = true;
    for (char C : A) Ascii = Ascii && static_cast<unsigned char>(C) < 0x80;
    for (char C : B) Ascii = Ascii && static_cast<unsigned char>(C) < 0x80;
    // Names of pure ASCII with different lengths can never match, so the locale comparison is
    // skipped.
    if (Ascii) return false;
  }
  return AnsiSameText(A, B);
}

}  // namespace vellum
