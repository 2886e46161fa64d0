/*
 * Tests a file storage component that keeps a file's bytes inside a form file, a sound component
 * that plays through an external player and a color picker driven by a timer. The storage test
 * saves a form as text, loads it into a new form and writes the stored bytes back out, checking
 * the save event, the overwrite veto and the errors. The sound test puts a script named paplay
 * first on PATH; the script logs each path it is given and keeps running, so a sound counts as
 * playing until it is stopped. The color picker runs on a fake clock, so each tick happens only
 * when the test advances it.
 */
#include "desktop/dskFileStorages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "desktop/dskColorPickers.h"
#include "desktop/dskUtils.h"
#include "desktop/dskWavs.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/FormLoader.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Files.h"
#include "platform/win/Sound.h"
#include "platform/win/Timers.h"
#include "tests/support/EventLoop.h"

namespace {

// Files are made under $HOME, which must be set.
std::string Dossier() { return std::string(std::getenv("HOME")) + "/"; }

}  // namespace

TEST(FileStorage, KeepsAFilesBytesInTheFormFileAndWritesThemBack) {
  // Registering the components lets the form loader recreate TdskFileStorage from its class name.
  dskRegisterComponents();
  // The length 6 keeps the embedded zero byte, so the test shows that binary content survives the
  // round trip.
  WriteFileAtomic(Dossier() + "source.bin", std::string("\x00\x01son\xFF", 6));
  TForm forme(nullptr);
  forme.SetName("Forme");
  auto* stockage = new TdskFileStorage(&forme);
  stockage->SetName("Stockage");
  // Setting the file name reads the whole file into the component at once.
  stockage->SetFileName(Dossier() + "source.bin");
  EXPECT_EQ(stockage->DataSize(), 6u);
  SaveFormToFile(Dossier() + "forme.dfm", &forme, TFormFileKind::Text);
  // The text form file must carry the bytes in a FileData property.
  EXPECT_NE(ReadFileBytes(Dossier() + "forme.dfm")->find("FileData"), std::string::npos);

  TForm relue(nullptr);
  LoadFormFromFile(Dossier() + "forme.dfm", &relue);
  auto* copie = dynamic_cast<TdskFileStorage*>(relue.FindComponent("Stockage"));
  ASSERT_NE(copie, nullptr);
  EXPECT_EQ(copie->Data(), std::string("\x00\x01son\xFF", 6));
  bool ecrit = false;
  // OnSave reports whether the write succeeded.
  copie->OnSave = [&](TComponent*, bool ok) { ecrit = ok; };
  copie->SaveToFile(Dossier() + "copie.bin");
  EXPECT_TRUE(ecrit);
  EXPECT_EQ(*ReadFileBytes(Dossier() + "copie.bin"), copie->Data());

  // An existing file is kept when the user says so.
  copie->OnConfirmOverride = [](TComponent*, bool& remplacer) { remplacer = false; };
  copie->SetData("autre");
  copie->SaveToFile(Dossier() + "copie.bin");
  EXPECT_EQ(ReadFileBytes(Dossier() + "copie.bin")->size(), 6u);

  // A missing source file and an impossible target both raise EFileError.
  EXPECT_THROW(copie->SetFileName(Dossier() + "absent.bin"), EFileError);
  EXPECT_THROW(copie->SaveToFile("/nonexistent/x.bin"), EFileError);
}

TEST(FileStorage, AutoSaveRefusesANameThatCannotBeCreated) {
  std::vector<std::string> boites;
  // The hook records each message box text and answers OK, so the test never blocks on a dialog.
  TMessageBoxHook precedent = SetMessageBoxHook([&](const TMessageBoxRequest& r) {
    boites.push_back(r.Text);
    return mrOk;
  });
  TdskFileStorage stockage(nullptr);
  stockage.SaveName = "/nonexistent/dossier/f.bin";
  // The folder does not exist, so the component refuses AutoSave, shows one box and stays off.
  stockage.SetAutoSave(true);
  EXPECT_FALSE(stockage.AutoSave());
  EXPECT_EQ(boites, std::vector<std::string>{"AutoSave can not be set because the SaveName property contains a wrong file name"});
  stockage.SaveName = Dossier() + "auto.bin";
  stockage.SetAutoSave(true);
  stockage.SetData("abc");
  // With AutoSave on, Loaded writes the current data to SaveName.
  stockage.Loaded();
  EXPECT_EQ(*ReadFileBytes(Dossier() + "auto.bin"), "abc");
  SetMessageBoxHook(precedent);
}

TEST(Wav, PlaysThroughTheDesktopsPlayerAndStops) {
  // A player of our own on the PATH says what it was given.
  const std::string bin = Dossier() + "bin/";
  ForceDirectories(bin);
  // The script appends its first argument to joue.txt and then sleeps, so the sound stays
  // "playing" until it is stopped.
  WriteFileAtomic(bin + "paplay", "#!/bin/sh\necho \"$1\" >> " + Dossier() + "joue.txt\nexec sleep 30\n", 0755);
  setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
  // The content does not matter, because the player is the fake script.
  WriteFileAtomic(Dossier() + "son.wav", "RIFF");
  TdskWav wav(nullptr);
  wav.SetName("Wav");
  wav.SetFileName(Dossier() + "son.wav");
  auto joues = [&] {
    std::optional<std::string> t = ReadFileBytes(Dossier() + "joue.txt");
    // Each play adds one line, so the number of newlines is the number of plays.
    return t ? std::count(t->begin(), t->end(), '\n') : 0;
  };
  ASSERT_TRUE(wav.Play()) << wav.Error();
  ASSERT_TRUE(ProcessEventsUntil([&] { return joues() == 1; }));
  EXPECT_TRUE(SoundPlaying());
  wav.NoStopSound = true;
  // Play fails here only because a sound is already playing and NoStopSound forbids stopping it.
  EXPECT_FALSE(wav.Play());  // busy, and told not to stop it
  wav.Stop();
  EXPECT_FALSE(SoundPlaying());

  // pfDFM plays the stored data; the expected log below shows it is first written to
  // son-<component name>.wav in the user data folder.
  wav.PlayFrom = pfDFM;
  wav.SetData("RIFF-memoire");
  ASSERT_TRUE(wav.Play()) << wav.Error();
  ASSERT_TRUE(ProcessEventsUntil([&] { return joues() == 2; }));
  wav.Stop();
  EXPECT_EQ(*ReadFileBytes(Dossier() + "joue.txt"),
            Dossier() + "son.wav\n" + UserDataFolder() + "/son-Wav.wav\n");

  // With no player on PATH, Play fails and says so in Error.
  setenv("PATH", "/nonexistent", 1);
  wav.PlayFrom = pfFile;
  EXPECT_FALSE(wav.Play());
  EXPECT_NE(wav.Error().find("aucun lecteur de sons"), std::string::npos) << wav.Error();
}

TEST(ColorPicker, ReadsAtEachTickWhereTheDisplayAllows) {
  TFakeClock horloge;
  TdskColorPicker pipette(nullptr);
  // The default interval is 100 ms, so one 100 ms advance gives exactly one tick.
  EXPECT_EQ(pipette.Interval(), 100u);
  int tics = 0;
  pipette.SetOnTimer([&](TComponent*) { ++tics; });
  horloge.Advance(100);
  EXPECT_EQ(tics, 1);
  // The offscreen display shows nothing a program may read.
  EXPECT_EQ(pipette.Available(), pipette.Color() != clNone);
}
