// TFieldDef and TFieldDefs: the description of a dataset's physical fields (name, type, size),
// from which default field objects are made and record layouts computed. A definition of an
// object type (ftADT) has child definitions. TFieldDefs owns its definitions; each owns its
// children. TFieldDefList is a flat view (no ownership) of all definitions, children right
// after their parent, named by their full names ("Parent.Child").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/dbtypes.h"

namespace vellum {

class TFieldDefs;

class TFieldDef {
 public:
  TFieldDef(TFieldDefs* Collection, std::string Name, TFieldType DataType, int Size, bool Required,
            int FieldNo);
  ~TFieldDef();

  const std::string& Name() const noexcept { return FName; }
  TFieldType DataType() const noexcept { return FDataType; }
  int Size() const noexcept { return FSize; }
  bool Required() const noexcept { return FRequired; }
  // 1-based position among the dataset's physical fields (children counted in the flat order),
  // given when the dataset opens; until then the position within its own list.
  int FieldNo() const noexcept { return FFieldNo; }
  void SetFieldNo(int FieldNo) noexcept { FFieldNo = FieldNo; }
  // The definition this one is a child of, or nullptr.
  TFieldDef* ParentDef() const noexcept;
  // "Parent.Child" for a child, else the name.
  std::string FullName() const;
  bool HasChildDefs() const noexcept;
  TFieldDefs& ChildDefs();
  const TFieldDefs* ChildDefsIfAny() const noexcept { return FChildDefs.get(); }

  void SetDataType(TFieldType T) noexcept { FDataType = T; }
  void SetSize(int Size) noexcept { FSize = Size; }
  void SetRequired(bool Required) noexcept { FRequired = Required; }

 private:
  TFieldDefs* FCollection;
  std::string FName;
  TFieldType FDataType;
  int FSize;
  bool FRequired;
  int FFieldNo;
  std::unique_ptr<TFieldDefs> FChildDefs;
};

class TFieldDefs {
 public:
  // Parent: the definition whose children these are, or nullptr for a dataset's own list.
  explicit TFieldDefs(TFieldDef* Parent = nullptr) : FParent(Parent) {}

  // Appends a definition and returns it (owned by the list). FieldNo 0 means "the next one".
  TFieldDef* Add(std::string Name, TFieldType DataType, int Size = 0, bool Required = false,
                 int FieldNo = 0);
  void Clear() noexcept { FItems.clear(); }
  int Count() const noexcept { return static_cast<int>(FItems.size()); }
  bool IsEmpty() const noexcept { return FItems.empty(); }
  TFieldDef* Items(int Index) const;
  TFieldDef* operator[](int Index) const { return Items(Index); }
  // Case-insensitive; -1 or nullptr when absent. Find raises EDatabaseError instead.
  int IndexOf(std::string_view Name) const;
  TFieldDef* FindDef(std::string_view Name) const;
  TFieldDef* Find(std::string_view Name) const;
  TFieldDef* ParentDef() const noexcept { return FParent; }

  // Every definition, children right after their parent, as one flat list.
  std::vector<TFieldDef*> FlatList() const;

 private:
  void AppendFlat(std::vector<TFieldDef*>& List) const;

  TFieldDef* FParent;
  std::vector<std::unique_ptr<TFieldDef>> FItems;
};

// Whether two field names are the same: case-insensitive, ASCII quickly, else by the locale.
bool SameFieldName(std::string_view A, std::string_view B);

}  // namespace vellum
