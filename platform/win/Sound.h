#pragma once
// Playing a sound through the desktop's own player program (PipeWire's,
// PulseAudio's or ALSA's, the first found on the PATH), and the desktop's
// event sounds through its sound theme player. One sound plays at a time.
#include <string>

struct TSoundRequest {
  std::string FileName;  // a sound file, or
  std::string Event;     // an event sound of the theme ("bell")
  bool Async = true;     // return at once; otherwise when the sound has ended
  bool Loop = false;     // again and again until stopped (Async only)
  bool NoStop = false;   // fail rather than stop a sound still playing
};

// False, with the reason, when no player could play it.
bool PlaySoundRequest(const TSoundRequest& request, std::string* error = nullptr);
// Stops the sound playing, if any.
void StopSound();
// Whether a sound started here still plays.
bool SoundPlaying();
