#include "app/filestore.h"
#include "app/msgexport.h"
#include "cli/clicommands.h"
#include "cli/cliio.h"
#include "rtl/filedescriptor.h"

namespace vellum::cli {

void RunExport(const std::string& FileName, const std::string& OutFile, TExportEncoding Encoding,
               std::ostream& Out) {
  // The records are decoded for each pass of the export instead of kept: the first pass finds
  // a file that does not decode before anything is written.
  if (!OutFile.empty()) RefuseOutputOntoInput(OutFile, FileName);
  TMsgFileBytes In(FileName);
  TMemoryStream Export;
  WriteMsgExport(
      Export, [&](const TMsgVisit& Visit) { In.ReadRecords({}, [&](TMsg& Msg) { Visit(Msg); }); },
      Encoding, ReadFileDisplayName(FileName));
  if (OutFile.empty())
    Out.write(reinterpret_cast<const char*>(Export.Memory()), Export.Size());
  else
    SaveReplacing(Export, OutFile);
}

}  // namespace vellum::cli
