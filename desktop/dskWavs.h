#pragma once
// A sound player component: the sound comes from a file (FileName, whose
// bytes the component also keeps), a resource of the program, the bytes
// kept in the form file, or the desktop's event sounds.
#include <string>

#include "desktop/dskFileStorages.h"

enum TdskWavPlayFrom { pfFile, pfResource, pfDFM, pfSystemEvent };

class TdskWav : public TdskCustomFileStorage {
public:
  explicit TdskWav(TComponent* owner) : TdskCustomFileStorage(owner) {}

  bool AsyncPlay = true;
  std::string EventAlias = ".Default";
  bool Looped = false;
  // Without it, a sound that cannot be played gives the desktop's bell.
  bool NoDefaultSound = true;
  // Fail rather than stop a sound still playing.
  bool NoStopSound = false;
  TdskWavPlayFrom PlayFrom = pfFile;
  // A sound under resources/sounds/ of the program.
  std::string ResourceName = "WAVE1";

  TNotifyEvent OnPlayBefore;
  TNotifyEvent OnPlayAfter;

  // False, with the reason in Error, when nothing could be played.
  bool Play();
  void Stop();
  const std::string& Error() const { return error_; }

private:
  std::string error_;
};
