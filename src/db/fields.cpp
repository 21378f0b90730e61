/*
 * Implements the field objects, each reading and writing one column of the current record through
 * its dataset. Every typed field converts between its binary layout in the record and strings,
 * integers, floats, booleans, dates and Variants, and all reads and writes go through GetData and
 * SetData, which reach the dataset's GetFieldData and SetFieldData. While OnValidate runs, GetData
 * reads the value being written instead of the record. The base TField raises an access error for
 * each conversion a subclass does not override. TFields owns the field objects, and
 * CreateFieldOfType picks the class for a field type.
 */
#include "db/fields.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "db/dataset.h"
#include "rtl/codepage.h"
#include "rtl/convert.h"
#include "rtl/finally.h"
#include "rtl/intrange.h"
#include "rtl/localecompare.h"
#include "rtl/stream.h"

namespace vellum {

namespace {

// Days from the start of year 1 to day 0 of TDateTime, plus one: the ftDate form of day 0.
constexpr int32_t DateDelta = 693594;

// Copies through memcpy because record bytes may be unaligned for T, and this also avoids reading
// one type through a pointer to another.
template <typename T>
T Load(const void* P) {
  T V;
  std::memcpy(&V, P, sizeof V);
  return V;
}

}  // namespace

// ------------------------------------------------------------------------------ TFields

TField* TFields::Fields(int Index) const {
  if (Index < 0 || Index >= Count()) DatabaseError(SFieldIndexError);
  return FItems[static_cast<size_t>(Index)].get();
}

int TFields::IndexOf(const TField* Field) const noexcept {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I].get() == Field) return static_cast<int>(I);
  return -1;
}

TField* TFields::FindField(std::string_view Name) const {
  for (const auto& F : FItems)
    if (SameFieldName(F->FieldName(), Name)) return F.get();
  return nullptr;
}

TField* TFields::FieldByName(std::string_view Name) const {
  TField* F = FindField(Name);
  if (!F) DatabaseErrorFmt(SFieldNotFound, Name);
  return F;
}

TField* TFields::Add(std::unique_ptr<TField> Field) {
  FItems.push_back(std::move(Field));
  return FItems.back().get();
}

// Hands ownership back to the caller, or nullptr when Field is not in the list; later fields move
// down one place, so their Index drops by one.
std::unique_ptr<TField> TFields::Remove(TField* Field) {
  const int I = IndexOf(Field);
  if (I < 0) return nullptr;
  std::unique_ptr<TField> Result = std::move(FItems[static_cast<size_t>(I)]);
  FItems.erase(FItems.begin() + I);
  return Result;
}

void TFields::Clear() noexcept {
  FItems.clear();
}

// ------------------------------------------------------------------------------ TField

TField::TField(TFieldType DataType, int Size) : FDataType(DataType), FSize(Size) {}

TField::~TField() = default;

void TField::SetFieldName(std::string Name) {
  // Name, size and kind can change only while the dataset is closed; each of these setters raises
  // EDatabaseError on an open dataset.
  if (FDataSet && FDataSet->Active()) DatabaseError(SDataSetOpen);
  FFieldName = std::move(Name);
}

std::string TField::FullName() const {
  return FParentField ? FParentField->FullName() + "." + FFieldName : FFieldName;
}

const std::string& TField::DisplayName() const noexcept {
  return FDisplayLabel.empty() ? FFieldName : FDisplayLabel;
}

void TField::SetSize(int Size) {
  if (FDataSet && FDataSet->Active()) DatabaseError(SDataSetOpen);
  FSize = Size;
}

void TField::SetFieldKind(TFieldKind Kind) {
  if (FDataSet && FDataSet->Active()) DatabaseError(SDataSetOpen);
  FFieldKind = Kind;
}

int TField::Index() const noexcept {
  // A child of an object field answers its place in the parent's list; a field with neither a
  // parent nor a dataset answers -1.
  if (FParentField) return FParentField->Fields().IndexOf(this);
  return FDataSet ? FDataSet->Fields().IndexOf(this) : -1;
}

bool TField::CanModify() const {
  // Lookup fields are never modifiable, and a field without a dataset is not modifiable either.
  return !FReadOnly && FDataSet && FDataSet->CanModify() && FFieldKind != fkLookup;
}

bool TField::GetData(void* Buffer) const {
  // During Validate, readers see the pending value rather than the record; a null pending buffer
  // reads as null, and a null Buffer argument only asks whether a value exists.
  if (FValidating) {
    if (!FValidateBuffer) return false;
    if (Buffer) std::memcpy(Buffer, FValidateBuffer, static_cast<size_t>(DataSize()));
    return true;
  }
  if (!FDataSet) DatabaseErrorFmt(SFieldNoDataSet, DisplayName());
  return FDataSet->GetFieldData(const_cast<TField*>(this), Buffer);
}

TTextPeek TField::PeekText(std::string_view& Text) const {
  // tpCopy makes the caller fall back to GetData, which is required during validation because the
  // dataset's text is not the pending value.
  if (FValidating || !FDataSet) return tpCopy;
  return FDataSet->PeekFieldText(const_cast<TField*>(this), Text);
}

void TField::SetData(const void* Buffer) {
  if (!FDataSet) DatabaseErrorFmt(SFieldNoDataSet, DisplayName());
  FDataSet->SetFieldData(this, Buffer);
}

void TField::Validate(const void* Buffer) {
  if (!OnValidate) return;
  FValidateBuffer = Buffer;
  FValidating = true;
  // Clears the flag and buffer even when OnValidate throws, so later reads go back to the record.
  TFinally Done([this] {
    FValidating = false;
    FValidateBuffer = nullptr;
  });
  OnValidate(*this);
}

bool TField::IsNull() const {
  return !GetData(nullptr);
}

void TField::SetAsVariant(const Variant& Value) {
  if (VarIsClear(Value))
    Clear();
  else
    SetVariantValue(Value);
}

void TField::SetVariantValue(const Variant& Value) {
  switch (VarType(Value)) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
      // The integer kinds that fit in 32 bits go through the int32 setter; varLongWord can exceed
      // INT32_MAX, so it takes the 64-bit path with varInt64.
      SetAsIntegerValue(static_cast<int32_t>(Value.IntValue()));
      break;
    case varLongWord:
    case varInt64:
      SetAsLargeIntValue(Value.IntValue());
      break;
    case varSingle:
    case varDouble:
    case varCurrency:
      // Single, double and currency all arrive as a double.
      SetAsFloatValue(VarToDouble(Value));
      break;
    case varDate:
      SetAsDateTimeValue(Value.FloatValue());
      break;
    case varBoolean:
      SetAsBooleanValue(Value.IntValue() != 0);
      break;
    case varString:
      SetAsStringValue(Value.StrValue());
      break;
    case varOleStr:
      // An 8-bit field holds code page text: a character the code page lacks is refused, never
      // stored as a replacement character.
      SetAsStringValue(WideToAnsiStrict(Value.WideValue()));
      break;
    default:
      // Any other variant kind (arrays, dispatch objects, and so on) raises EDatabaseError naming
      // the field.
      DatabaseErrorFmt(SFieldValueError, DisplayName());
  }
}

std::string TField::DisplayText() const {
  std::string Text;
  // OnGetText replaces GetText entirely; DisplayText passes true and Text passes false, which
  // subclasses such as blobs use to choose a placeholder.
  if (OnGetText)
    OnGetText(const_cast<TField&>(*this), Text, true);
  else
    GetText(Text, true);
  return Text;
}

std::string TField::Text() const {
  std::string Text;
  if (OnGetText)
    OnGetText(const_cast<TField&>(*this), Text, false);
  else
    GetText(Text, false);
  return Text;
}

void TField::SetText(const std::string& Value) {
  // OnSetText replaces the string conversion entirely, so the handler must write the value itself.
  if (OnSetText)
    OnSetText(*this, Value);
  else
    SetAsStringValue(Value);
}

void TField::Change() {
  if (OnChange) OnChange(*this);
}

void TField::GetText(std::string& Text, bool) const {
  Text = GetAsString();
}

void TField::AccessError(const char* TypeName) const {
  // The base conversions below raise this error, naming the requested type; a subclass overrides
  // only the ones its type supports.
  DatabaseError("Cannot access field '" + DisplayName() + "' as type " + TypeName);
}

void TField::RangeError(const std::string& Value) const {
  DatabaseError(Value + " is not a valid value for field '" + DisplayName() + "'");
}

std::string TField::GetAsString() const {
  AccessError("String");
}
void TField::SetAsStringValue(const std::string&) {
  AccessError("String");
}
int32_t TField::GetAsInteger() const {
  AccessError("Integer");
}
void TField::SetAsIntegerValue(int32_t) {
  AccessError("Integer");
}
int64_t TField::GetAsLargeInt() const {
  // A subclass that overrides only the integer getter gets a 64-bit read for free.
  return GetAsInteger();
}
void TField::SetAsLargeIntValue(int64_t Value) {
  // A value outside int32 raises with its text instead of being truncated: 3000000000 raises
  // rather than wrapping.
  if (Value < INT32_MIN || Value > INT32_MAX) RangeError(IntToStr(Value));
  SetAsIntegerValue(static_cast<int32_t>(Value));
}
double TField::GetAsFloat() const {
  AccessError("Float");
}
void TField::SetAsFloatValue(double) {
  AccessError("Float");
}
bool TField::GetAsBoolean() const {
  AccessError("Boolean");
}
void TField::SetAsBooleanValue(bool) {
  AccessError("Boolean");
}
TDateTime TField::GetAsDateTime() const {
  AccessError("DateTime");
}
void TField::SetAsDateTimeValue(TDateTime) {
  AccessError("DateTime");
}
Variant TField::GetAsVariant() const {
  AccessError("Variant");
}

// ------------------------------------------------------------------------------ TStringField

TStringField::TStringField(int Size, TFieldType DataType) : TField(DataType, Size) {}

bool TStringField::ReadView(std::string_view& View) const {
  // FBuffer is reused on every read, so a returned view stays valid only until the next read of
  // this field.
  const size_t N = static_cast<size_t>(DataSize());
  if (FBuffer.size() != N) FBuffer.assign(N, '\0');
  if (!GetData(FBuffer.data())) {
    View = std::string_view();
    return false;
  }
  // Whatever the buffer holds, the text stops at the field's size.
  const size_t Limit = static_cast<size_t>(Size());
  // The text ends at the first zero byte or at Size bytes: with Size 5 and a buffer holding "abc"
  // followed by zeros, the view is "abc".
  const void* Zero = std::memchr(FBuffer.data(), 0, Limit);
  View = std::string_view(
      FBuffer.data(),
      Zero ? static_cast<size_t>(static_cast<const char*>(Zero) - FBuffer.data()) : Limit);
  return true;
}

std::string_view TStringField::AsStringView() const {
  std::string_view View;
  ReadView(View);
  return View;
}

bool TStringField::ReadNow(std::string_view& View) const {
  // Only the 8-bit string types can peek: tpText points View into text the dataset keeps, with no
  // copy, and tpCopy falls through to the buffered read.
  if (DataType() == ftString || DataType() == ftFixedChar) {
    switch (PeekText(View)) {
      case tpNull:
        View = std::string_view();
        return false;
      case tpText:
        return true;
      case tpCopy:
        break;
    }
  }
  return ReadView(View);
}

std::string TStringField::GetAsString() const {
  return std::string(TextNow());
}

void TStringField::SetAsStringValue(const std::string& Value) {
  // The field's whole buffer, zero after the text. Texts are written often (a load writes one
  // per row), so an ordinary size lives on the stack; the buffer is not shared, because
  // OnValidate may write other fields while this one is being written.
  const size_t N = static_cast<size_t>(DataSize());
  constexpr size_t OnStack = 2048;
  char Local[OnStack];
  std::unique_ptr<char[]> Large;
  char* Buffer = Local;
  if (N > OnStack) {
    Large = std::make_unique<char[]>(N);
    Buffer = Large.get();
  }
  // At most N-1 bytes are copied so the buffer always ends in a zero: with N 21, a 30-character
  // value keeps its first 20.
  const size_t Length = std::min(Value.size(), N - 1);
  std::memcpy(Buffer, Value.data(), Length);
  // Zeroing the rest keeps bytes of an earlier, longer value from being stored behind the new
  // text.
  std::memset(Buffer + Length, 0, N - Length);
  SetData(Buffer);
}

int32_t TStringField::GetAsInteger() const {
  return StrToInt(TextNow());
}
void TStringField::SetAsIntegerValue(int32_t Value) {
  SetAsStringValue(IntToStr(Value));
}
int64_t TStringField::GetAsLargeInt() const {
  return StrToInt64(TextNow());
}
void TStringField::SetAsLargeIntValue(int64_t Value) {
  SetAsStringValue(IntToStr(Value));
}
double TStringField::GetAsFloat() const {
  return StrToFloat(TextNow());
}
void TStringField::SetAsFloatValue(double Value) {
  SetAsStringValue(FloatToStr(Value));
}

bool TStringField::GetAsBoolean() const {
  const std::string_view S = TextNow();
  // Anything that does not start with T, t, Y or y, including an empty or null value, reads as
  // false rather than raising.
  return !S.empty() && (S[0] == 'T' || S[0] == 't' || S[0] == 'Y' || S[0] == 'y');
}

void TStringField::SetAsBooleanValue(bool Value) {
  // Writes the single letters that GetAsBoolean reads back.
  SetAsStringValue(Value ? "T" : "F");
}
TDateTime TStringField::GetAsDateTime() const {
  return StrToDateTime(TextNow());
}
void TStringField::SetAsDateTimeValue(TDateTime Value) {
  SetAsStringValue(DateTimeToStr(Value));
}

Variant TStringField::GetAsVariant() const {
  std::string_view View;
  // A null field gives a Null variant, not an empty string.
  if (!ReadNow(View)) return Variant::Null();
  return Variant(View);
}

void TStringField::GetVariantInto(Variant& Value) const {
  std::string_view View;
  if (ReadNow(View))
    Value.AssignText(View);
  else
    Value = Variant::Null();
}

// ------------------------------------------------------------------------------ TWideStringField

TWideStringField::TWideStringField(int Size) : TStringField(Size, ftWideString) {}

std::u16string TWideStringField::AsWideString() const {
  // Size counts UTF-16 units; one extra unit leaves room for the terminating zero.
  const size_t Units = static_cast<size_t>(Size()) + 1;
  std::u16string Buffer(Units, u'\0');
  if (!GetData(Buffer.data())) return std::u16string();
  size_t Length = 0;
  while (Length < Units - 1 && Buffer[Length] != 0) ++Length;
  Buffer.resize(Length);
  return Buffer;
}

void TWideStringField::SetAsWideString(const std::u16string& Value) {
  const size_t Units = static_cast<size_t>(Size()) + 1;
  std::u16string Buffer(Units, u'\0');
  // Copies at most Size units of two bytes each; longer text is cut and the units after it stay
  // zero.
  std::memcpy(Buffer.data(), Value.data(), std::min(Value.size(), Units - 1) * 2);
  SetData(Buffer.data());
}

bool TWideStringField::ReadView(std::string_view& View) const {
  // Reads the record twice, once for the null check and once for the text, and keeps the converted
  // code page text in FText so the view stays valid until the next read.
  const bool Present = !IsNull();
  FText = Present ? WideToAnsi(AsWideString()) : std::string();
  View = FText;
  return Present;
}

std::string TWideStringField::GetAsString() const {
  return WideToAnsi(AsWideString());
}
void TWideStringField::SetAsStringValue(const std::string& Value) {
  SetAsWideString(AnsiToWide(Value));
}

void TWideStringField::SetVariantValue(const Variant& Value) {
  // An OLE string is stored as UTF-16 directly, with no code page conversion, so characters the
  // code page lacks are kept instead of refused.
  if (VarType(Value) == varOleStr)
    SetAsWideString(Value.WideValue());
  else
    TStringField::SetVariantValue(Value);
}

Variant TWideStringField::GetAsVariant() const {
  if (IsNull()) return Variant::Null();
  return Variant(AsWideString());
}

// ------------------------------------------------------------------------------ numbers

TIntegerField::TIntegerField(TFieldType DataType) : TNumericField(DataType, 0) {
  // Each type sets its accepted range: Smallint -32768..32767, Word 0..65535, and the 32-bit range
  // for Integer and every other type.
  switch (DataType) {
    case ftSmallint:
      FMinValue = INT16_MIN, FMaxValue = INT16_MAX;
      break;
    case ftWord:
      FMinValue = 0, FMaxValue = UINT16_MAX;
      break;
    default:
      FMinValue = INT32_MIN, FMaxValue = INT32_MAX;
  }
}

int TIntegerField::DataSize() const noexcept {
  // Smallint and Word take 2 bytes in the record, every other integer type 4.
  return DataType() == ftSmallint || DataType() == ftWord ? 2 : 4;
}

bool TIntegerField::GetValue(int32_t& Value) const {
  // Four bytes hold either width; GetData fills only DataSize of them.
  uint8_t Buffer[4];
  if (!GetData(Buffer)) return false;
  switch (DataType()) {
    case ftSmallint:
      Value = Load<int16_t>(Buffer);
      break;
    case ftWord:
      // Word is loaded unsigned, so a stored 0xFFFF reads as 65535 rather than -1.
      Value = Load<uint16_t>(Buffer);
      break;
    default:
      Value = Load<int32_t>(Buffer);
  }
  return true;
}

std::string TIntegerField::GetAsString() const {
  int32_t V;
  return GetValue(V) ? IntToStr(V) : std::string();
}

void TIntegerField::SetAsStringValue(const std::string& Value) {
  // Empty text makes the field null; other text is parsed as 64-bit so that the field's own range
  // check reports it: "70000" in a Smallint raises a range error.
  if (Value.empty())
    Clear();
  else
    SetAsLargeIntValue(StrToInt64(Value));
}

int32_t TIntegerField::GetAsInteger() const {
  int32_t V;
  // A null field reads as 0.
  return GetValue(V) ? V : 0;
}

void TIntegerField::SetAsIntegerValue(int32_t Value) {
  SetAsLargeIntValue(Value);
}

int64_t TIntegerField::GetAsLargeInt() const {
  return GetAsInteger();
}

void TIntegerField::SetAsLargeIntValue(int64_t Value) {
  // Checked before narrowing; both 2-byte types store through uint16, so Smallint -1 and Word
  // 65535 both become 0xFFFF and are read back by their own signed or unsigned load.
  if (Value < FMinValue || Value > FMaxValue) RangeError(IntToStr(Value));
  if (DataSize() == 2) {
    const uint16_t V = static_cast<uint16_t>(Value);
    SetData(&V);
  } else {
    const int32_t V = static_cast<int32_t>(Value);
    SetData(&V);
  }
}

double TIntegerField::GetAsFloat() const {
  return GetAsInteger();
}

void TIntegerField::SetAsFloatValue(double Value) {
  // Rounds in the current rounding mode, which by default sends halves to the even neighbour (2.5
  // becomes 2); the negated comparison also rejects NaN, since NaN fails both tests.
  const double R = std::nearbyint(Value);
  if (!(R >= double(FMinValue) && R <= double(FMaxValue))) RangeError(FloatToStr(Value));
  SetAsLargeIntValue(static_cast<int64_t>(R));
}

Variant TIntegerField::GetAsVariant() const {
  int32_t V;
  return GetValue(V) ? Variant(V) : Variant::Null();
}

bool TLargeintField::GetValue(int64_t& Value) const {
  // The dataset writes all 8 bytes straight into Value.
  return GetData(&Value);
}

std::string TLargeintField::GetAsString() const {
  int64_t V;
  return GetValue(V) ? IntToStr(V) : std::string();
}

void TLargeintField::SetAsStringValue(const std::string& Value) {
  if (Value.empty())
    Clear();
  else
    SetAsLargeIntValue(StrToInt64(Value));
}

int32_t TLargeintField::GetAsInteger() const {
  const int64_t V = GetAsLargeInt();
  // A stored value beyond the 32-bit range raises rather than being truncated.
  if (V < INT32_MIN || V > INT32_MAX) RangeError(IntToStr(V));
  return static_cast<int32_t>(V);
}

void TLargeintField::SetAsIntegerValue(int32_t Value) {
  SetAsLargeIntValue(Value);
}

int64_t TLargeintField::GetAsLargeInt() const {
  int64_t V;
  return GetValue(V) ? V : 0;
}

void TLargeintField::SetAsLargeIntValue(int64_t Value) {
  SetData(&Value);
}
double TLargeintField::GetAsFloat() const {
  return double(GetAsLargeInt());
}

void TLargeintField::SetAsFloatValue(double Value) {
  const double R = std::nearbyint(Value);
  if (!FitsInInt64(R)) RangeError(FloatToStr(Value));
  SetAsLargeIntValue(static_cast<int64_t>(R));
}

Variant TLargeintField::GetAsVariant() const {
  int64_t V;
  return GetValue(V) ? Variant(V) : Variant::Null();
}

std::string TFloatField::GetAsString() const {
  double V;
  return GetData(&V) ? FloatToStr(V) : std::string();
}

void TFloatField::SetAsStringValue(const std::string& Value) {
  // Blank or whitespace-only text makes the field null instead of failing to parse.
  if (Trim(Value).empty())
    Clear();
  else
    SetAsFloatValue(StrToFloat(Value));
}

int32_t TFloatField::GetAsInteger() const {
  const double V = GetAsFloat();
  const double R = std::nearbyint(V);
  // NaN fails both comparisons and raises, as do values that round outside int32.
  if (!(R >= INT32_MIN && R <= INT32_MAX)) RangeError(FloatToStr(V));
  return static_cast<int32_t>(R);
}

void TFloatField::SetAsIntegerValue(int32_t Value) {
  SetAsFloatValue(Value);
}

int64_t TFloatField::GetAsLargeInt() const {
  const double R = std::nearbyint(GetAsFloat());
  if (!FitsInInt64(R)) RangeError(FloatToStr(R));
  return static_cast<int64_t>(R);
}

void TFloatField::SetAsLargeIntValue(int64_t Value) {
  SetAsFloatValue(double(Value));
}

double TFloatField::GetAsFloat() const {
  double V;
  // A null field reads as 0.0; use IsNull to tell it apart from a stored zero.
  return GetData(&V) ? V : 0.0;
}

void TFloatField::SetAsFloatValue(double Value) {
  SetData(&Value);
}

Variant TFloatField::GetAsVariant() const {
  double V;
  return GetData(&V) ? Variant(V) : Variant::Null();
}

// BCD: byte 0 the number of digits, byte 1 the sign (bit 7) and the places (bits 0..5), then the
// digits two to a byte, high nibble first, the places being the last ones.
std::string TBCDField::GetAsString() const {
  uint8_t B[34];
  // 34 bytes: the two header bytes plus 32 bytes holding up to 64 digits.
  if (!GetData(B)) return std::string();
  // Capping at 64 digits keeps every index within B: the last digit lies in byte 2 + 63 / 2 = 33.
  const int Digits = std::min<int>(B[0], 64);
  const int Places = std::min<int>(B[1] & 0x3F, Digits);
  std::string Text;
  for (int I = 0; I < Digits; ++I) {
    // Example: B[0] 5, B[1] 2 and digit bytes 0x01 0x23 0x40 build "012.34" here, with the point
    // going in before the digit at index Digits - Places = 3.
    const int Nibble = (I % 2 == 0 ? B[2 + I / 2] >> 4 : B[2 + I / 2]) & 0x0F;
    if (I == Digits - Places) Text.push_back('.');
    // A nibble above 9 is shown as 9, so the text always stays numeric.
    Text.push_back(static_cast<char>('0' + std::min(Nibble, 9)));
  }
  // When every digit is a decimal place, ".5" becomes "0.5"; with no digits at all the text
  // becomes "0".
  if (Text.empty() || Text[0] == '.') Text.insert(Text.begin(), '0');
  if (Places > 0) {
    while (Text.back() == '0') Text.pop_back();
    if (Text.back() == '.') Text.pop_back();
  }
  size_t Lead = 0;
  while (Lead + 1 < Text.size() && Text[Lead] == '0' && Text[Lead + 1] != '.') ++Lead;
  Text.erase(0, Lead);
  // A sign bit on a zero value is dropped, so the text is never "-0".
  if ((B[1] & 0x80) && Text != "0") Text.insert(Text.begin(), '-');
  return Text;
}

void TBCDField::SetAsStringValue(const std::string& Value) {
  if (Trim(Value).empty())
    Clear();
  else
    SetAsFloatValue(StrToFloat(Value));
}

int32_t TBCDField::GetAsInteger() const {
  const double R = std::nearbyint(GetAsFloat());
  if (!(R >= INT32_MIN && R <= INT32_MAX)) RangeError(FloatToStr(R));
  return static_cast<int32_t>(R);
}

void TBCDField::SetAsIntegerValue(int32_t Value) {
  SetAsFloatValue(Value);
}

double TBCDField::GetAsFloat() const {
  const std::string Text = GetAsString();
  // Parses the text GetAsString builds, which always uses '.', with a default-constructed
  // TFormatSettings rather than the global settings; a null field reads as 0.0.
  return Text.empty() ? 0.0 : StrToFloat(Text, TFormatSettings());
}

void TBCDField::SetAsFloatValue(double Value) {
  // Size is the number of decimal places, clamped to 0..32 so it fits the 6-bit places field.
  const int Places = std::clamp(Size(), 0, 32);
  char Text[400];
  // Writes the magnitude in fixed notation with exactly Places decimals; the sign travels
  // separately in byte 1.
  const auto R =
      std::to_chars(Text, Text + sizeof Text, std::fabs(Value), std::chars_format::fixed, Places);
  // Infinity, NaN or text too long for the 400-byte buffer raise a range error.
  if (R.ec != std::errc() || !std::isfinite(Value)) RangeError(FloatToStr(Value));
  std::string Digits;
  // Only digits are kept, dropping the point: 12.5 with 2 places gives "12.50" and then "1250".
  for (const char* P = Text; P < R.ptr; ++P)
    if (*P >= '0' && *P <= '9') Digits.push_back(*P);
  while (Digits.size() > static_cast<size_t>(Places) + 1 && Digits[0] == '0') Digits.erase(0, 1);
  // More than 64 digits would not fit the 32 digit bytes.
  if (Digits.size() > 64) RangeError(FloatToStr(Value));
  uint8_t B[34] = {};
  B[0] = static_cast<uint8_t>(Digits.size());
  // -0.0 does not compare below zero, so it is stored without the sign bit.
  B[1] = static_cast<uint8_t>(Places | (Value < 0 ? 0x80 : 0));
  for (size_t I = 0; I < Digits.size(); ++I) {
    const uint8_t D = static_cast<uint8_t>(Digits[I] - '0');
    // An even index takes the high nibble: "1250" gives bytes 0x12 and 0x50.
    B[2 + I / 2] |= I % 2 == 0 ? D << 4 : D;
  }
  SetData(B);
}

Variant TBCDField::GetAsVariant() const {
  if (IsNull()) return Variant::Null();
  return Variant(GetAsFloat());
}

// ------------------------------------------------------------------------------ TBooleanField

std::string TBooleanField::GetAsString() const {
  uint16_t V;
  // The record holds a 2-byte value; any nonzero value counts as true.
  if (!GetData(&V)) return std::string();
  return V ? "True" : "False";
}

void TBooleanField::SetAsStringValue(const std::string& Value) {
  // Text is compared after trimming and without regard to case; the error quotes the untrimmed
  // text.
  const std::string T = Trim(Value);
  // Blank text makes the field null.
  if (T.empty()) return Clear();
  if (AnsiSameText(T, "True") || AnsiSameText(T, "T") || AnsiSameText(T, "Y") ||
      AnsiSameText(T, "Yes"))
    return SetAsBooleanValue(true);
  if (AnsiSameText(T, "False") || AnsiSameText(T, "F") || AnsiSameText(T, "N") ||
      AnsiSameText(T, "No"))
    return SetAsBooleanValue(false);
  DatabaseErrorFmt(SNotABoolean, Value);
}

bool TBooleanField::GetAsBoolean() const {
  uint16_t V;
  return GetData(&V) && V != 0;
}

void TBooleanField::SetAsBooleanValue(bool Value) {
  const uint16_t V = Value ? 1 : 0;
  SetData(&V);
}

int32_t TBooleanField::GetAsInteger() const {
  return GetAsBoolean() ? 1 : 0;
}
void TBooleanField::SetAsIntegerValue(int32_t Value) {
  SetAsBooleanValue(Value != 0);
}

Variant TBooleanField::GetAsVariant() const {
  uint16_t V;
  return GetData(&V) ? Variant(V != 0) : Variant::Null();
}

// ------------------------------------------------------------------------------ TDateTimeField

int TDateTimeField::DataSize() const noexcept {
  // Date and time take 4 bytes, a date-time 8.
  return DataType() == ftDateTime ? 8 : 4;
}

bool TDateTimeField::GetValue(TDateTime& Value) const {
  uint8_t Buffer[8];
  if (!GetData(Buffer)) return false;
  switch (DataType()) {
    case ftDate:
      // The stored day number minus DateDelta: a stored 693594 reads as 0.0 and 693595 as 1.0.
      Value = double(Load<int32_t>(Buffer) - DateDelta);
      break;
    case ftTime:
      // Milliseconds since midnight: 43200000 reads as 0.5.
      Value = double(Load<int32_t>(Buffer)) / double(MSecsPerDay);
      break;
    default: {
      // Milliseconds since year 1: whole days, then the time of day, which counts away from
      // zero before day 0.
      const double MSecs = Load<double>(Buffer);
      // Example: day 693593 at 06:00 gives Days 693593, Time 0.25 and Day -1, so the value is
      // -1.25 rather than -0.75.
      const double Days = std::floor(MSecs / double(MSecsPerDay));
      const double Time = (MSecs - Days * double(MSecsPerDay)) / double(MSecsPerDay);
      const double Day = Days - DateDelta;
      Value = Day < 0 ? Day - Time : Day + Time;
    }
  }
  return true;
}

std::string TDateTimeField::GetAsString() const {
  std::string Text;
  // Going through GetText means a date field gives only the date and a time field only the time.
  GetText(Text, false);
  return Text;
}

void TDateTimeField::SetAsStringValue(const std::string& Value) {
  if (Trim(Value).empty())
    Clear();
  else
    SetAsDateTimeValue(StrToDateTime(Value));
}

double TDateTimeField::GetAsFloat() const {
  return GetAsDateTime();
}
void TDateTimeField::SetAsFloatValue(double Value) {
  SetAsDateTimeValue(Value);
}

TDateTime TDateTimeField::GetAsDateTime() const {
  TDateTime V;
  return GetValue(V) ? V : 0.0;
}

void TDateTimeField::SetAsDateTimeValue(TDateTime Value) {
  int Y, M, D, H, N, S, Z;
  DecodeDateTime(Value, Y, M, D, H, N, S, Z);  // rejects values outside the calendar
  // 12:30:15.250 becomes ((12 * 60 + 30) * 60 + 15) * 1000 + 250 = 45015250.
  const int32_t MSecOfDay = ((H * 60 + N) * 60 + S) * 1000 + Z;
  switch (DataType()) {
    case ftDate: {
      // The day number from EncodeDate is moved to the stored form by adding DateDelta, the
      // inverse of the read in GetValue.
      const int32_t V = static_cast<int32_t>(EncodeDate(Y, M, D)) + DateDelta;
      SetData(&V);
      break;
    }
    case ftTime:
      SetData(&MSecOfDay);
      break;
    default: {
      // A date-time is stored as a double count of milliseconds since year 1: the stored day
      // number times MSecsPerDay, plus the milliseconds of the day.
      const double V =
          double(static_cast<int64_t>(EncodeDate(Y, M, D)) + DateDelta) * double(MSecsPerDay) +
          MSecOfDay;
      SetData(&V);
    }
  }
}

Variant TDateTimeField::GetAsVariant() const {
  TDateTime V;
  // Tagged as a date variant, so consumers see varDate rather than a plain double.
  return GetValue(V) ? Variant::OfDate(V) : Variant::Null();
}

void TDateTimeField::GetText(std::string& Text, bool) const {
  TDateTime V;
  if (!GetValue(V)) {
    Text.clear();
    return;
  }
  switch (DataType()) {
    case ftDate:
      Text = DateToStr(V);
      break;
    case ftTime:
      Text = TimeToStr(V);
      break;
    default:
      Text = DateTimeToStr(V);
  }
}

// ------------------------------------------------------------------------------ bytes and blobs

std::string TBytesField::GetAsString() const {
  // The whole fixed-size buffer is returned, trailing zero bytes included.
  std::string Buffer(static_cast<size_t>(DataSize()), '\0');
  if (!GetData(Buffer.data())) return std::string();
  return Buffer;
}

void TBytesField::SetAsStringValue(const std::string& Value) {
  std::string Buffer(static_cast<size_t>(DataSize()), '\0');
  // Shorter values are padded with zeros and longer ones truncated to DataSize bytes.
  std::memcpy(Buffer.data(), Value.data(), std::min(Value.size(), Buffer.size()));
  SetData(Buffer.data());
}

Variant TBytesField::GetAsVariant() const {
  if (IsNull()) return Variant::Null();
  return Variant(GetAsString());
}

std::string TVarBytesField::GetAsString() const {
  std::string Buffer(static_cast<size_t>(DataSize()), '\0');
  if (!GetData(Buffer.data())) return std::string();
  // The first 2 bytes hold the length, capped at Size; the data follows them.
  const size_t Length = std::min<size_t>(Load<uint16_t>(Buffer.data()), Size());
  return Buffer.substr(2, Length);
}

void TVarBytesField::SetAsStringValue(const std::string& Value) {
  std::string Buffer(static_cast<size_t>(DataSize()), '\0');
  // The length is capped at Size: with Size 4, "abcdef" is stored as length 4 followed by "abcd".
  const uint16_t Length = static_cast<uint16_t>(std::min<size_t>(Value.size(), Size()));
  std::memcpy(Buffer.data(), &Length, 2);
  std::memcpy(Buffer.data() + 2, Value.data(), Length);
  SetData(Buffer.data());
}

bool TBlobField::IsNull() const {
  // A blob of zero length counts as null.
  return BlobSize() == 0;
}

int64_t TBlobField::BlobSize() const {
  if (!DataSet()) return 0;
  // Opens a fresh read stream on every call; when the dataset gives no stream, the size is 0.
  std::unique_ptr<TStream> Stream =
      DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead);
  return Stream ? Stream->Size() : 0;
}

std::string TBlobField::GetAsString() const {
  if (!DataSet()) DatabaseErrorFmt(SFieldNoDataSet, DisplayName());
  std::unique_ptr<TStream> Stream =
      DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead);
  std::string Result;
  if (!Stream) return Result;
  Result.resize(static_cast<size_t>(Stream->Size()));
  Stream->SetPosition(0);
  // Reads the whole blob into memory from position 0, whatever position the stream was opened at.
  Stream->ReadBuffer(Result.data(), static_cast<int64_t>(Result.size()));
  return Result;
}

void TBlobField::SetAsStringValue(const std::string& Value) {
  if (!DataSet()) DatabaseErrorFmt(SFieldNoDataSet, DisplayName());
  std::unique_ptr<TStream> Stream = DataSet()->CreateBlobStream(this, bmWrite);
  // When the dataset gives no write stream, the field is reported as read-only.
  if (!Stream) DatabaseErrorFmt(SFieldReadOnly, DisplayName());
  // Truncating first means a shorter value leaves no tail of the old content.
  Stream->SetSize(0);
  Stream->WriteBuffer(Value.data(), static_cast<int64_t>(Value.size()));
  FModified = true;
}

Variant TBlobField::GetAsVariant() const {
  std::string Value = GetAsString();
  // An empty blob gives Null, consistent with IsNull.
  if (Value.empty()) return Variant::Null();
  return Variant(std::move(Value));
}

void TBlobField::GetText(std::string& Text, bool DisplayText) const {
  // For display, blobs other than memos show a placeholder such as "(Graphic)"; memos, and the
  // edit text of any blob, give the content itself.
  if (DisplayText && DataType() != ftMemo)
    Text = "(" + std::string(FieldTypeName(DataType())) + ")";
  else
    Text = GetAsString();
}

// ------------------------------------------------------------------------------ TObjectField

TField* TObjectField::AddField(std::unique_ptr<TField> Child) {
  // The child takes this field as its parent and the same dataset before it is added to the list,
  // and the dataset, when there is one, is told its fields changed.
  Child->SetParentField(this);
  Child->SetDataSet(DataSet());
  if (DataSet()) DataSet()->FieldsChanged();
  return FFields.Add(std::move(Child));
}

Variant TObjectField::GetAsVariant() const {
  std::vector<Variant> Values;
  // One element per child, in child order, with nulls kept as Null variants.
  for (const auto& F : FFields) Values.push_back(F->AsVariant());
  return VarArrayOf(std::move(Values));
}

void TObjectField::GetText(std::string& Text, bool) const {
  Text = "(" + std::string(FieldTypeName(DataType())) + ")";
}

// ------------------------------------------------------------------------------ field classes

std::unique_ptr<TField> CreateFieldOfType(TFieldType DataType, int Size) {
  // Size matters only for strings, bytes and BCD; the other classes have fixed sizes.
  switch (DataType) {
    case ftString:
      return std::make_unique<TStringField>(Size);
    case ftFixedChar:
      return std::make_unique<TStringField>(Size, ftFixedChar);
    case ftWideString:
      return std::make_unique<TWideStringField>(Size);
    case ftSmallint:
      return std::make_unique<TSmallintField>();
    case ftInteger:
      return std::make_unique<TIntegerField>();
    case ftWord:
      return std::make_unique<TWordField>();
    case ftAutoInc:
      return std::make_unique<TAutoIncField>();
    case ftLargeint:
      return std::make_unique<TLargeintField>();
    case ftBoolean:
      return std::make_unique<TBooleanField>();
    case ftFloat:
      return std::make_unique<TFloatField>();
    case ftCurrency:
      return std::make_unique<TCurrencyField>();
    case ftBCD: {
      auto F = std::make_unique<TBCDField>();
      // For BCD, Size is the number of decimal places; a Size of 0 or below keeps the class
      // default.
      if (Size > 0) F->SetSize(Size);
      return F;
    }
    case ftDate:
      return std::make_unique<TDateField>();
    case ftTime:
      return std::make_unique<TTimeField>();
    case ftDateTime:
      return std::make_unique<TDateTimeField>();
    case ftBytes:
      return std::make_unique<TBytesField>(Size);
    case ftVarBytes:
      return std::make_unique<TVarBytesField>(Size);
    case ftBlob:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
      return std::make_unique<TBlobField>(DataType);
    case ftMemo:
      return std::make_unique<TMemoField>();
    case ftGraphic:
      return std::make_unique<TGraphicField>();
    case ftADT:
      return std::make_unique<TADTField>();
    default:
      // Types with no case here (ftUnknown, ftCursor, ftArray, ftReference, ftDataSet) raise
      // EDatabaseError naming the type.
      DatabaseError(std::string("No field class for the type ") + FieldTypeName(DataType));
  }
}

}  // namespace vellum
