// TField and its kinds: the objects through which a dataset's values are read and written.
// A field reads through its dataset's GetFieldData and writes through SetFieldData, handing
// over a value in the field's native form (below); it keeps no value of its own. A dataset owns
// its fields (TFields); an object field (TADTField) owns its child fields.
//
// Native forms, DataSize bytes each: ftString and ftFixedChar the text and a zero byte (Size
// + 1); ftWideString UTF-16 units and a zero unit ((Size + 1) * 2); ftSmallint int16; ftWord
// uint16; ftBoolean a 16-bit 0 or non-zero; ftInteger and ftAutoInc int32; ftLargeint int64;
// ftFloat and ftCurrency double; ftDate int32 days since 1 January of year 1 (that day is 1);
// ftTime int32 milliseconds since midnight; ftDateTime a double of milliseconds since the start
// of year 1; ftBCD 34 bytes (precision, sign bit and places, 32 bytes of digit nibbles); ftBytes
// Size bytes; ftVarBytes a uint16 length and Size bytes. Blob fields have no native buffer: they
// read and write through the dataset's CreateBlobStream. All values are little-endian.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/dbtypes.h"
#include "rtl/datetime.h"
#include "rtl/variant.h"

namespace vellum {

class TDataSet;
class TField;
class TObjectField;

using TFieldNotifyEvent = std::function<void(TField& Sender)>;
// Fills Text for display (DisplayText true) or editing (false).
using TFieldGetTextEvent = std::function<void(TField& Sender, std::string& Text, bool DisplayText)>;
using TFieldSetTextEvent = std::function<void(TField& Sender, const std::string& Text)>;

// The ordered fields of a dataset or an object field. Owns them.
class TFields {
 public:
  int Count() const noexcept { return static_cast<int>(FItems.size()); }
  TField* operator[](int Index) const { return Fields(Index); }
  TField* Fields(int Index) const;
  int IndexOf(const TField* Field) const noexcept;
  // Case-insensitive by FieldName; nullptr when absent.
  TField* FindField(std::string_view Name) const;
  TField* FieldByName(std::string_view Name) const;
  TField* Add(std::unique_ptr<TField> Field);
  // Takes Field out; the caller gets ownership back.
  std::unique_ptr<TField> Remove(TField* Field);
  void Clear() noexcept;
  auto begin() const noexcept { return FItems.begin(); }
  auto end() const noexcept { return FItems.end(); }

 private:
  std::vector<std::unique_ptr<TField>> FItems;
};

class TField {
 public:
  TField(TFieldType DataType, int Size);
  virtual ~TField();
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  // --- identity and layout
  TDataSet* DataSet() const noexcept { return FDataSet; }
  const std::string& FieldName() const noexcept { return FFieldName; }
  void SetFieldName(std::string Name);
  // "Parent.Child" for a child of an object field, else FieldName.
  std::string FullName() const;
  const std::string& DisplayLabel() const noexcept { return FDisplayLabel; }
  void SetDisplayLabel(std::string Label) { FDisplayLabel = std::move(Label); }
  // DisplayLabel, or FieldName when there is none.
  const std::string& DisplayName() const noexcept;
  TFieldType DataType() const noexcept { return FDataType; }
  int Size() const noexcept { return FSize; }
  void SetSize(int Size);
  // Bytes of the native form (0 for blobs and object fields).
  virtual int DataSize() const noexcept { return 0; }
  TFieldKind FieldKind() const noexcept { return FFieldKind; }
  void SetFieldKind(TFieldKind Kind);
  bool Calculated() const noexcept { return FFieldKind == fkCalculated; }
  bool Lookup() const noexcept { return FFieldKind == fkLookup; }
  // The physical field's number (1-based), set when the dataset binds its fields; 0 or less for
  // calculated and lookup fields.
  int FieldNo() const noexcept { return FFieldNo; }
  // Calculated and lookup fields: the place of the flag byte in the calculated area; blob
  // fields: the blob index. Set when the dataset binds its fields.
  int Offset() const noexcept { return FOffset; }
  // Position among the dataset's fields (or its parent's), -1 when not in one.
  int Index() const noexcept;
  TObjectField* ParentField() const noexcept { return FParentField; }
  bool IsBlob() const noexcept { return IsBlobType(FDataType); }

  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool Value) noexcept { FReadOnly = Value; }
  bool Required() const noexcept { return FRequired; }
  void SetRequired(bool Value) noexcept { FRequired = Value; }
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool Value) noexcept { FVisible = Value; }
  // Whether a value can be written now: not read-only and the dataset can be modified.
  bool CanModify() const;

  // Lookup fields: LookupDataSet's LookupResultField where its LookupKeyFields equal this
  // dataset's KeyFields (names separated by semicolons).
  TDataSet* LookupDataSet() const noexcept { return FLookupDataSet; }
  void SetLookupDataSet(TDataSet* DataSet) noexcept { FLookupDataSet = DataSet; }
  std::string KeyFields, LookupKeyFields, LookupResultField;

  // --- values
  // Copies the native value to Buffer (when given); false when the field is null.
  bool GetData(void* Buffer) const;
  // Writes the native value in Buffer; nullptr writes null.
  void SetData(const void* Buffer);
  // Called by the dataset before it stores a new native value (nullptr = null): runs
  // OnValidate, during which the field reads as the new value.
  virtual void Validate(const void* Buffer);
  virtual bool IsNull() const;
  // Makes the value null: SetData(nullptr), or for a blob field an empty value.
  virtual void Clear() { SetData(nullptr); }

  std::string AsString() const { return GetAsString(); }
  void SetAsString(const std::string& Value) { SetAsStringValue(Value); }
  int32_t AsInteger() const { return GetAsInteger(); }
  void SetAsInteger(int32_t Value) { SetAsIntegerValue(Value); }
  int64_t AsLargeInt() const { return GetAsLargeInt(); }
  void SetAsLargeInt(int64_t Value) { SetAsLargeIntValue(Value); }
  double AsFloat() const { return GetAsFloat(); }
  void SetAsFloat(double Value) { SetAsFloatValue(Value); }
  double AsCurrency() const { return GetAsFloat(); }
  void SetAsCurrency(double Value) { SetAsFloatValue(Value); }
  bool AsBoolean() const { return GetAsBoolean(); }
  void SetAsBoolean(bool Value) { SetAsBooleanValue(Value); }
  TDateTime AsDateTime() const { return GetAsDateTime(); }
  void SetAsDateTime(TDateTime Value) { SetAsDateTimeValue(Value); }
  // Null for a null field. Setting a null or empty variant clears the field.
  Variant AsVariant() const { return GetAsVariant(); }
  // AsVariant into Value, whose room a text field reuses (a loop reading row after row).
  void AsVariantInto(Variant& Value) const { GetVariantInto(Value); }
  void SetAsVariant(const Variant& Value);
  Variant Value() const { return GetAsVariant(); }
  void SetValue(const Variant& Value) { SetAsVariant(Value); }

  // The text to show (OnGetText when assigned) and to edit; SetText goes through OnSetText.
  std::string DisplayText() const;
  std::string Text() const;
  void SetText(const std::string& Value);

  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

  // --- used by the dataset
  void SetDataSet(TDataSet* DataSet) noexcept { FDataSet = DataSet; }
  void SetParentField(TObjectField* Parent) noexcept { FParentField = Parent; }
  void SetFieldNo(int FieldNo) noexcept { FFieldNo = FieldNo; }
  void SetOffset(int Offset) noexcept { FOffset = Offset; }
  // Runs OnChange; the dataset calls it after a value of this field changed.
  void Change();

 protected:
  virtual std::string GetAsString() const;
  virtual void SetAsStringValue(const std::string& Value);
  virtual int32_t GetAsInteger() const;
  virtual void SetAsIntegerValue(int32_t Value);
  virtual int64_t GetAsLargeInt() const;
  virtual void SetAsLargeIntValue(int64_t Value);
  virtual double GetAsFloat() const;
  virtual void SetAsFloatValue(double Value);
  virtual bool GetAsBoolean() const;
  virtual void SetAsBooleanValue(bool Value);
  virtual TDateTime GetAsDateTime() const;
  virtual void SetAsDateTimeValue(TDateTime Value);
  virtual Variant GetAsVariant() const;
  virtual void GetVariantInto(Variant& Value) const { Value = GetAsVariant(); }
  virtual void SetVariantValue(const Variant& Value);
  virtual void GetText(std::string& Text, bool DisplayText) const;

  // The value in place as the dataset's PeekFieldText gives it; tpCopy while OnValidate runs.
  TTextPeek PeekText(std::string_view& Text) const;
  [[noreturn]] void AccessError(const char* TypeName) const;
  [[noreturn]] void RangeError(const std::string& Value) const;

 private:
  TDataSet* FDataSet = nullptr;
  TObjectField* FParentField = nullptr;
  std::string FFieldName, FDisplayLabel;
  TFieldType FDataType;
  int FSize;
  TFieldKind FFieldKind = fkData;
  int FFieldNo = 0;
  int FOffset = 0;
  bool FReadOnly = false, FRequired = false, FVisible = true;
  TDataSet* FLookupDataSet = nullptr;
  // While OnValidate runs the field reads as the value being validated.
  mutable const void* FValidateBuffer = nullptr;
  mutable bool FValidating = false;
};

// ftString and ftFixedChar.
class TStringField : public TField {
 public:
  explicit TStringField(int Size = 20, TFieldType DataType = ftString);
  int DataSize() const noexcept override { return Size() + 1; }
  bool FixedChar() const noexcept { return DataType() == ftFixedChar; }
  // The text without a copy; valid until the next read of this field. Empty for null. The
  // text ends at the first zero byte, and never runs past the field's Size.
  std::string_view AsStringView() const;

 protected:
  // One read of the value: false for null, else View is set as AsStringView gives it.
  virtual bool ReadView(std::string_view& View) const;
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& Value) override;
  int32_t GetAsInteger() const override;
  void SetAsIntegerValue(int32_t Value) override;
  int64_t GetAsLargeInt() const override;
  void SetAsLargeIntValue(int64_t Value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double Value) override;
  bool GetAsBoolean() const override;
  void SetAsBooleanValue(bool Value) override;
  TDateTime GetAsDateTime() const override;
  void SetAsDateTimeValue(TDateTime Value) override;
  Variant GetAsVariant() const override;
  void GetVariantInto(Variant& Value) const override;

 private:
  // ReadView for a reader done with the text at once: a text in the dataset's own buffer is
  // read in place (every row a walk reads would otherwise be copied twice).
  bool ReadNow(std::string_view& View) const;
  std::string_view TextNow() const {
    std::string_view View;
    ReadNow(View);
    return View;
  }

  mutable std::string FBuffer;  // DataSize bytes, reused by every read
};

// ftWideString: UTF-16 text; read and written as code page text.
class TWideStringField : public TStringField {
 public:
  explicit TWideStringField(int Size = 20);
  int DataSize() const noexcept override { return (Size() + 1) * 2; }
  std::u16string AsWideString() const;
  void SetAsWideString(const std::u16string& Value);

 protected:
  bool ReadView(std::string_view& View) const override;
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& Value) override;
  Variant GetAsVariant() const override;
  void GetVariantInto(Variant& Value) const override { Value = GetAsVariant(); }
  // A wide text is kept as it is, not through the code page.
  void SetVariantValue(const Variant& Value) override;

 private:
  mutable std::string FText;  // the code page text of the last read
};

class TNumericField : public TField {
 public:
  using TField::TField;
};

// ftInteger, and the base of the other 32-bit-or-narrower integer kinds.
class TIntegerField : public TNumericField {
 public:
  TIntegerField() : TIntegerField(ftInteger) {}
  int DataSize() const noexcept override;
  int64_t MinValue() const noexcept { return FMinValue; }
  int64_t MaxValue() const noexcept { return FMaxValue; }

 protected:
  explicit TIntegerField(TFieldType DataType);
  // The value, false for null; no allocation.
  bool GetValue(int32_t& Value) const;
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& Value) override;
  int32_t GetAsInteger() const override;
  void SetAsIntegerValue(int32_t Value) override;
  int64_t GetAsLargeInt() const override;
  void SetAsLargeIntValue(int64_t Value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double Value) override;
  Variant GetAsVariant() const override;

 private:
  int64_t FMinValue, FMaxValue;
};

class TSmallintField : public TIntegerField {
 public:
  TSmallintField() : TIntegerField(ftSmallint) {}
};
class TWordField : public TIntegerField {
 public:
  TWordField() : TIntegerField(ftWord) {}
};
class TAutoIncField : public TIntegerField {
 public:
  TAutoIncField() : TIntegerField(ftAutoInc) {}
};

class TLargeintField : public TNumericField {
 public:
  TLargeintField() : TNumericField(ftLargeint, 0) {}
  int DataSize() const noexcept override { return 8; }

 protected:
  bool GetValue(int64_t& Value) const;
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& Value) override;
  int32_t GetAsInteger() const override;
  void SetAsIntegerValue(int32_t Value) override;
  int64_t GetAsLargeInt() const override;
  void SetAsLargeIntValue(int64_t Value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double Value) override;
  Variant GetAsVariant() const override;
};

// ftFloat and (TCurrencyField) ftCurrency: a double.
class TFloatField : public TNumericField {
 public:
  TFloatField() : TNumericField(ftFloat, 0) {}
  int DataSize() const noexcept override { return 8; }

 protected:
  explicit TFloatField(TFieldType DataType) : TNumericField(DataType, 0) {}
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& Value) override;
  int32_t GetAsInteger() const override;
  void SetAsIntegerValue(int32_t Value) override;
  int64_t GetAsLargeInt() const override;
  void SetAsLargeIntValue(int64_t Value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double Value) override;
  Variant GetAsVariant() const override;
};

class TCurrencyField : public TFloatField {
 public:
  TCurrencyField() : TFloatField(ftCurrency) {}
};

// ftBCD: a decimal with Size places (4 unless set), read and written as a double.
class TBCDField : public TNumericField {
 public:
  TBCDField() : TNumericField(ftBCD, 4) {}
  int DataSize() const noexcept override { return 34; }

 protected:
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& Value) override;
  int32_t GetAsInteger() const override;
  void SetAsIntegerValue(int32_t Value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double Value) override;
  Variant GetAsVariant() const override;
};

class TBooleanField : public TField {
 public:
  TBooleanField() : TField(ftBoolean, 0) {}
  int DataSize() const noexcept override { return 2; }

 protected:
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& Value) override;
  bool GetAsBoolean() const override;
  void SetAsBooleanValue(bool Value) override;
  int32_t GetAsInteger() const override;
  void SetAsIntegerValue(int32_t Value) override;
  Variant GetAsVariant() const override;
};

// ftDateTime, and (TDateField, TTimeField) ftDate and ftTime.
class TDateTimeField : public TField {
 public:
  TDateTimeField() : TDateTimeField(ftDateTime) {}
  int DataSize() const noexcept override;

 protected:
  explicit TDateTimeField(TFieldType DataType) : TField(DataType, 0) {}
  bool GetValue(TDateTime& Value) const;
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& Value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double Value) override;
  TDateTime GetAsDateTime() const override;
  void SetAsDateTimeValue(TDateTime Value) override;
  Variant GetAsVariant() const override;
  void GetText(std::string& Text, bool DisplayText) const override;
};

class TDateField : public TDateTimeField {
 public:
  TDateField() : TDateTimeField(ftDate) {}
};
class TTimeField : public TDateTimeField {
 public:
  TTimeField() : TDateTimeField(ftTime) {}
};

// ftBytes and (TVarBytesField) ftVarBytes: raw bytes, read and written as a byte string.
class TBytesField : public TField {
 public:
  explicit TBytesField(int Size = 16) : TField(ftBytes, Size) {}
  int DataSize() const noexcept override { return Size(); }

 protected:
  TBytesField(TFieldType DataType, int Size) : TField(DataType, Size) {}
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& Value) override;
  Variant GetAsVariant() const override;
};

class TVarBytesField : public TBytesField {
 public:
  explicit TVarBytesField(int Size = 16) : TBytesField(ftVarBytes, Size) {}
  int DataSize() const noexcept override { return Size() + 2; }

 protected:
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& Value) override;
};

// The blob kinds (ftBlob to ftTypedBinary): a byte string read and written through the
// dataset's CreateBlobStream. Null when the blob is empty.
class TBlobField : public TField {
 public:
  explicit TBlobField(TFieldType DataType = ftBlob) : TField(DataType, 0) {}
  bool IsNull() const override;
  // A blob has no native buffer to leave null: its value is emptied through the stream.
  void Clear() override { SetAsStringValue(std::string()); }
  int64_t BlobSize() const;
  // Whether the value was written since the row was last posted or cancelled; a dataset's blob
  // stream sets it on writing, and the dataset drops the change (CloseBlob) when it is set.
  bool Modified() const noexcept { return FModified; }
  void SetModified(bool Value) noexcept { FModified = Value; }

 protected:
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& Value) override;
  Variant GetAsVariant() const override;
  void GetText(std::string& Text, bool DisplayText) const override;

 private:
  bool FModified = false;
};

class TMemoField : public TBlobField {
 public:
  TMemoField() : TBlobField(ftMemo) {}
};
class TGraphicField : public TBlobField {
 public:
  TGraphicField() : TBlobField(ftGraphic) {}
};

// An object field: a named group of child fields (ftADT). Owns its children, whose FullName
// is "Parent.Child". The field has no value of its own; its variant is the array of the
// children's values.
class TObjectField : public TField {
 public:
  using TField::TField;
  TFields& Fields() noexcept { return FFields; }
  const TFields& Fields() const noexcept { return FFields; }
  // Adds Child (owned) and gives it this dataset and parent.
  TField* AddField(std::unique_ptr<TField> Child);

 protected:
  Variant GetAsVariant() const override;
  void GetText(std::string& Text, bool DisplayText) const override;

 private:
  TFields FFields;
};

class TADTField : public TObjectField {
 public:
  TADTField() : TObjectField(ftADT, 0) {}
};

// The field class of a type: a new field of the kind that holds DataType, with Size where the
// type has one. EDatabaseError for types without a field class.
std::unique_ptr<TField> CreateFieldOfType(TFieldType DataType, int Size = 0);

}  // namespace vellum
