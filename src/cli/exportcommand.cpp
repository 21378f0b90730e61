#include "app/filestore.h"
#include "app/msgexport.h"
#include "cli/clicommands.h"
#include "cli/cliio.h"

namespace vellum::cli {

void RunExport(const std::string& FileName, const std::string& OutFile, TExportEncoding Encoding,
               std::ostream& Out) {
  TMsgFileContent In;
  ReadMsgFileWhole(FileName, In);
  TMemoryStream Export;
  WriteMsgExport(Export, In.Msgs, Encoding);
  if (OutFile.empty())
    Out.write(reinterpret_cast<const char*>(Export.Memory()), Export.Size());
  else
    SaveReplacing(Export, OutFile);
}

}  // namespace vellum::cli
