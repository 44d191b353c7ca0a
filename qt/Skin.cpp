/*
 * Reads numbered style sheets from a resource folder into a store. TSkinData copies one of them
 * and sets it as the form's style sheet while it is active; when it is inactive, the form's style
 * sheet is emptied.
 */
#include "qt/Skin.h"

#include <QFile>
#include <QWidget>

#include "qt/Text.h"

namespace marlovent::qt {

TSkinStore TSkinStore::FromResources(const std::string& Folder) {
  TSkinStore Result;
  // Stops at the first index whose file does not open: with SkinItem0 to SkinItem4 present and
  // SkinItem5 missing, the store holds five.
  for (int Index = 0;; ++Index) {
    const std::string Name = "SkinItem" + std::to_string(Index);
    std::string Path = Folder;
    Path.append("/").append(Name).append(".qss");
    QFile File(ToQt(Path));
    if (!File.open(QIODevice::ReadOnly)) break;
    const QByteArray Data = File.readAll();
    Result.Store.push_back({Name, std::string(Data.constData(), std::size_t(Data.size()))});
  }
  return Result;
}

void TSkinData::LoadFromCollection(const TSkinStore& Store, int Index) {
  if (Index < 0 || std::size_t(Index) >= Store.Store.size()) return;
  FSkin = Store.Store[std::size_t(Index)].Data;
  // While inactive, the skin is only copied; SetActive applies it later.
  if (FActive) Apply();
}

void TSkinData::SetActive(bool Active) {
  FActive = Active;
  Apply();
}

void TSkinData::Apply() {
  FForm.setStyleSheet(FActive ? ToQt(FSkin) : QString());
}

}  // namespace marlovent::qt
