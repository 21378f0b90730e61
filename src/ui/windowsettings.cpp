#include "ui/windowsettings.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "app/recentfiles.h"

namespace vellum {

namespace {

std::string FromQPath(const QString& Path) {
  return QFile::encodeName(Path).toStdString();
}

QString ToQPath(const std::string& Path) {
  return QFile::decodeName(QByteArray::fromStdString(Path));
}

// A folder's name read from the settings, when it names a folder that is there.
std::string Folder(const QVariant& Value) {
  if (Value.typeId() != QMetaType::QString) return {};
  const QString Name = Value.toString();
  const QFileInfo Info(Name);
  if (Name.isEmpty() || !Info.isAbsolute() || !Info.isDir()) return {};
  return FromQPath(Name);
}

// An INI file holds every plain value as text: a list of numbers comes back as strings.
std::vector<int> Widths(const QVariant& Value) {
  const QStringList Items = Value.toStringList();
  if (Items.size() != static_cast<qsizetype>(TWindowSettings::ColumnCount)) return {};
  std::vector<int> Result;
  for (const QString& Item : Items) {
    bool Ok = false;
    const int Width = Item.toInt(&Ok);
    if (!Ok || Width < TWindowSettings::MinColumnWidth || Width > TWindowSettings::MaxColumnWidth)
      return {};
    Result.push_back(Width);
  }
  return Result;
}

QByteArray Bytes(const QVariant& Value) {
  return Value.typeId() == QMetaType::QByteArray ? Value.toByteArray() : QByteArray();
}

}  // namespace

TWindowSettings::TWindowSettings()
    : FSettings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QStringLiteral("vellum"), QStringLiteral("vellum"))) {
  Read();
}

TWindowSettings::TWindowSettings(const QString& FileName)
    : FSettings(std::make_unique<QSettings>(FileName, QSettings::NativeFormat)) {
  Read();
}

TWindowSettings::~TWindowSettings() = default;

QString TWindowSettings::FileName() const {
  return FSettings->fileName();
}

void TWindowSettings::Read() {
  // QSettings reads the file when it is made; a file it could not parse says so here, and none
  // of what it made of it is trusted.
  if (FSettings->status() != QSettings::NoError) {
    FReadable = false;
    return;
  }
  QSettings& S = *FSettings;
  Geometry = Bytes(S.value("window/geometry"));
  State = Bytes(S.value("window/state"));
  ColumnWidths = Widths(S.value("window/columns"));
  OpenFolder = Folder(S.value("folders/open"));
  ImportFolder = Folder(S.value("folders/import"));
  SaveFolder = Folder(S.value("folders/save"));
  const QVariant Search = S.value("search/text");
  if (Search.typeId() == QMetaType::QString && Search.toString().size() <= MaxSearchLength)
    SearchText = Search.toString();
  std::vector<std::string> Recent;
  const QVariant Files = S.value("recent/files");
  if (Files.typeId() == QMetaType::QStringList || Files.typeId() == QMetaType::QString)
    for (const QString& Name : Files.toStringList()) Recent.push_back(FromQPath(Name));
  TRecentFiles Kept;
  Kept.Assign(Recent);
  RecentFiles = Kept.Names();
  const QString Readable = S.value("view/readableDarkColours").toString();
  if (Readable == QLatin1String("true") || Readable == QLatin1String("false"))
    ReadableDarkColours = Readable == QLatin1String("true");
}

void TWindowSettings::Write() {
  // QSettings keeps a file it could not parse rather than write over it: it goes, and the
  // values written make it again.
  if (!FReadable) {
    const QString Name = FSettings->fileName();
    FSettings.reset();
    QFile::remove(Name);
    FSettings = std::make_unique<QSettings>(Name, QSettings::NativeFormat);
    FReadable = FSettings->status() == QSettings::NoError;
  }
  QSettings& S = *FSettings;
  S.setValue("window/geometry", Geometry);
  S.setValue("window/state", State);
  QStringList Widths;
  for (int Width : ColumnWidths) Widths << QString::number(Width);
  if (Widths.isEmpty())
    S.remove("window/columns");
  else
    S.setValue("window/columns", Widths);
  S.setValue("folders/open", ToQPath(OpenFolder));
  S.setValue("folders/import", ToQPath(ImportFolder));
  S.setValue("folders/save", ToQPath(SaveFolder));
  S.setValue("search/text", SearchText);
  QStringList Files;
  for (const std::string& Name : RecentFiles) Files << ToQPath(Name);
  S.setValue("recent/files", Files);
  S.setValue("view/readableDarkColours", ReadableDarkColours ? "true" : "false");
  S.sync();
}

}  // namespace vellum
