// The dataset framework's shared vocabulary: states, field types and kinds, record buffer
// flags, data events, and EDatabaseError, the framework's error, which carries its text alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/exception.h"

namespace vellum {

VELLUM_EXCEPTION_CLASS(EDatabaseError, Exception);

// Raises EDatabaseError with Message.
[[noreturn]] void DatabaseError(const std::string& Message);
// Raises EDatabaseError with Pattern's %s (or %d) replaced by Arg.
[[noreturn]] void DatabaseErrorFmt(std::string_view Pattern, std::string_view Arg);

enum TDataSetState {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsInternalCalc,
};

// The field types, in the order the framework declares them; ranges of this order matter
// (ftString..ftAutoInc and ftFixedChar..ftADT are the types with a value slot in a record,
// ftBlob..ftTypedBinary the blob types).
enum TFieldType : uint8_t {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftADT,
  ftArray,
  ftReference,
  ftDataSet,
};

inline bool IsBlobType(TFieldType T) {
  return T >= ftBlob && T <= ftTypedBinary;
}
const char* FieldTypeName(TFieldType T);

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

// Where a record buffer stands relative to the rows: on a row, before the first, after the
// last, or a new row not yet posted.
enum TBookmarkFlag : uint8_t { bfCurrent = 0, bfBOF = 1, bfEOF = 2, bfInserted = 3 };

enum TGetMode { gmCurrent, gmNext, gmPrior };
// What TDataSet::PeekFieldText found: the field is null, its text is in place, or the dataset
// keeps no such text and the value is to be copied through GetFieldData.
enum TTextPeek { tpNull, tpText, tpCopy };
enum TGetResult { grOK, grBOF, grEOF, grError };

enum TDataEvent {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deLayoutChange,
  deUpdateRecord,
  deUpdateState,
  deCheckBrowseMode,
  deFocusControl,
};

// What an OnPostError, OnEditError or OnDeleteError handler decides.
enum TDataAction { daFail, daAbort, daRetry };

enum TLocateOption : uint8_t { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = uint8_t;

enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

// A record buffer: a block the dataset allocates and lays out as it likes.
using TRecordBuffer = uint8_t*;
// A bookmark: the bytes a dataset writes for a row (BookmarkSize of them); empty for none.
using TBookmarkStr = std::string;

// The framework's own message texts.
inline constexpr const char* SFieldNotFound = "Field '%s' not found";
inline constexpr const char* SDataSetClosed = "Cannot perform this operation on a closed dataset";
inline constexpr const char* SDataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr const char* SNotEditing = "Dataset not in edit or insert mode";
inline constexpr const char* SDataSetReadOnly = "Cannot modify a read-only dataset";
inline constexpr const char* SDataSetEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr const char* SRecordNotFound = "Record not found";
inline constexpr const char* SFieldRequired = "Field '%s' must have a value";
inline constexpr const char* SFieldReadOnly = "Field '%s' cannot be modified";
inline constexpr const char* SFieldTypeMismatch = "Type mismatch for field '%s'";
inline constexpr const char* SDuplicateFieldName = "Duplicate field name '%s'";
inline constexpr const char* SFieldIndexError = "Field index out of range";
inline constexpr const char* SFieldValueError = "Invalid value for field '%s'";
inline constexpr const char* SFieldNoDataSet = "Field '%s' has no dataset";
inline constexpr const char* SFieldRangeError = "%s is not a valid value for field";
inline constexpr const char* SNotABoolean = "'%s' is not a valid boolean value";
inline constexpr const char* SCircularDataLink = "Circular datalinks are not allowed";
inline constexpr const char* SDataSourceChange = "DataSource cannot be changed";
inline constexpr const char* SLookupInfoError = "Lookup information for field '%s' is incomplete";

}  // namespace vellum
