/*
 * Play builds one sound request from the settings, writing kept or resource bytes to a file first,
 * then plays it and falls back to the bell when allowed. OnPlayBefore and OnPlayAfter surround
 * every call, failures included.
 */
#include "desktop/dskWavs.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/win/Resources.h"
#include "platform/win/Sound.h"

bool TdskWav::Play() {
  if (OnPlayBefore) OnPlayBefore(this);
  TSoundRequest r;
  r.Async = AsyncPlay;
  r.Loop = Looped;
  r.NoStop = NoStopSound;
  error_.clear();
  // Bytes that are not a file yet go through one in the user's data folder.
  auto fichierDe = [&](const std::string& octets) {
    // There is one file per component name, and it is rewritten on every play, so two components
    // with the same name share it.
    std::string nom = IncludeTrailingPathDelimiter(UserDataFolder()) + "son-" + Name() + ".wav";
    ForceDirectories(ExtractFilePath(nom));
    WriteFileAtomic(nom, octets);
    return nom;
  };
  try {
    switch (PlayFrom) {
      case pfFile: r.FileName = FileName(); break;
      case pfDFM: r.FileName = fichierDe(Data()); break;
      case pfResource: {
        std::optional<std::string> octets = ReadResource("sounds/" + ResourceName);
        if (!octets) error_ = RuntimeText({"%s : aucun son de ce nom", "%s: no such sound"}, {ResourceName});
        else r.FileName = fichierDe(*octets);
        break;
      }
      // The ".Default" alias is sent as the bell event.
      case pfSystemEvent: r.Event = EventAlias == ".Default" ? "bell" : EventAlias; break;
    }
  } catch (const std::exception& e) {
    error_ = e.what();
  }
  bool joue = error_.empty() && PlaySoundRequest(r, &error_);
  // The bell is skipped for event sounds and when NoDefaultSound is set. Its own result is
  // ignored, so Play still returns false.
  if (!joue && !NoDefaultSound && PlayFrom != pfSystemEvent) {
    TSoundRequest cloche;
    cloche.Event = "bell";
    PlaySoundRequest(cloche);
  }
  if (OnPlayAfter) OnPlayAfter(this);
  return joue;
}

void TdskWav::Stop() { StopSound(); }
