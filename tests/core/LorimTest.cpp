// The PC-CAN board: the CAN text codec, the recording files, and the board
// with its controller end to end against a scripted CAN source.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "core/Lorim.h"
#include "core/Pages.h"
#include "core/Pavori.h"
#include "platform/rtl/RuntimeTexts.h"
#include "tests/core/FausseRacine.h"
#include "tests/core/InstallationSimulee.h"
#include "tests/core/SimulateursCan.h"
#include "tests/support/ReadOnlyFolder.h"

namespace {

// Identity the CAN source answers detection with; the board node's Nom must equal it.
const std::string kLorim = "LORIM-V03 120302";
// Controller board numbers and their identities; the controller's children come out as boards 15,
// 0, 3, 5, not in the map's key order.
const std::map<int, std::string> kCartes = {
    {15, "PV40-UC V1.2"}, {0, "PV40-MC V1.0"}, {3, "PV40-ES V1.1"}, {5, "PV40-CO V1.0"}};

// Wraps hex text in the 0x02 and 0x04 bytes that bus frames carry here.
std::string Can(const std::string& texte) { return "\x02" + texte + "\x04"; }
// 16 January 2003 at noon.
constexpr double kMidi = 37637.5;
// The five leading bytes EnregistrementCan puts on a record made at kMidi.
const std::string kHorodatage("\x00\x00\x80\x05\x93", 5);

// Size of a file, or -1 when it is missing, so a file that was never made fails a check for size
// 0.
int64_t Taille(const std::string& chemin) {
  std::error_code erreur;
  auto taille = std::filesystem::file_size(chemin, erreur);
  return erreur ? -1 : int64_t(taille);
}

}  // namespace

// ------------------------------------------------------------------ codec

TEST(CodecCan, ControllerFramesToTheBoard) {
  // Board number, command text and the frame expected; an empty frame means the command is
  // refused.
  struct Cas {
    int carte;
    std::string commande;
    std::string trame;
  } cas[] = {
      {3, "20F804", Can("0FC5F0FB20F804000000")},  // length: 3 bytes + 2
      {9, "20F804", Can("0F45F0F120F804000000")},  // boards 8-15: other identifier
      {0, "50", Can("0FC3F0F8500000000000")},
      {15, "800400A0A4", Can("0F47F0F7800400A0A400")},
      {7, "300300112233", Can("0FC8F0FF300300112233")},  // 6 bytes: a full frame
      {7, "30030011223344", ""},                          // more than a frame carries
      {16, "50", ""},
      {-1, "50", ""},
  };
  // Boards outside 0 to 15 and commands longer than one frame carries give an empty string.
  for (const Cas& c : cas) EXPECT_EQ(TrameCanVersCarte(c.carte, c.commande), c.trame) << c.carte << " " << c.commande;
}

TEST(CodecCan, FramesFromTheBoard) {
  struct Cas {
    std::string trame;
    bool gardee;
    std::string message;  // what the controller gets
  } cas[] = {
      // Identifier 0FA: board 2; start and end; six bytes as they are.
      {Can("000FA8C0FC414243444546"), true, "\x01" "2ABCDEF\x03"},
      // Boards 8-15 answer with F0-F7 and F4.
      {Can("000F34C0F43132"), true, "\x01" "B12\x03"},
      // Hex payload passed as text; a continuation carries no address.
      {Can("000F95A0FC0A1B2C"), true, "\x01" "10A1B2C"},
      {Can("000F9400FC0D0E"), true, "\x0D\x0E"},
      {Can("000F9340FC30"), true, "0\x03"},
      // An identifier below F0 names no board.
      {Can("000108C0FC414243444546"), true, "\x01" "ABCDEF\x03"},
      // A pair that is no hex ends the payload; the end flag still counts.
      {Can("000F86C0FC4142ZZ4445"), true, "\x01" "0AB\x03"},
      {Can("000F86C0FC4142"), true, "\x01" "0AB\x03"},  // shorter than its length
      {Can("000F86C0F84142434445"), false, ""},        // not addressed to the PC
      {Can("000F89C0FC41424344454647"), false, ""},    // length 9 would run past the frame
      {Can("000F8FC0FC414243"), false, ""},
      {Can("000F81C0FC"), false, ""},
      {Can("000F86XXFC4142434445"), false, ""},
      {Can("000F8"), false, ""},
  };
  for (const Cas& c : cas) {
    TTrameCan trame;
    // Rejected frames give no message, so MessageCan is only checked on kept ones.
    bool gardee = DecoderTrameCan(c.trame, trame);
    EXPECT_EQ(gardee, c.gardee) << c.trame;
    if (gardee) {
      EXPECT_EQ(MessageCan(trame), c.message) << c.trame;
    }
  }
}

// -------------------------------------------------------------- recordings

TEST(EnregistrementsCan, RecordLayout) {
  std::string enregistrement;
  // 22 hex digits decode to 11 bytes, which follow the timestamp; shorter frames and digits that
  // are not hex are refused.
  ASSERT_TRUE(EnregistrementCan(Can("07010" "8C0FC112233445566"), kMidi, enregistrement));
  EXPECT_EQ(enregistrement, kHorodatage + std::string("\x07\x01\x08\xC0\xFC\x11\x22\x33\x44\x55\x66", 11));
  EXPECT_FALSE(EnregistrementCan(Can("070108C0FC1122"), kMidi, enregistrement));           // not a full frame
  EXPECT_FALSE(EnregistrementCan(Can("07010" "8C0FC1122334455GG"), kMidi, enregistrement));  // not hex
}

namespace {

// The recorder names its files from the .can path with a numeric extension: essai.can writes
// essai.0, then essai.1.
struct Enregistreur : testing::Test {
  std::string dossier = UserDataFolder() + "/enregistrements/";
  TEnregistreurCan enregistreur;
  // Record content does not matter here, only its size, CAN_TAILLE_ENREGISTREMENT bytes.
  const std::string enregistrement = std::string(CAN_TAILLE_ENREGISTREMENT, '\x5A');

  void SetUp() override { ForceDirectories(dossier); }
  void Ajouter(size_t nombre) {
    // An ASSERT failing inside this helper returns only from it; the calling test goes on.
    for (size_t i = 0; i < nombre; ++i) ASSERT_TRUE(enregistreur.Ajouter(enregistrement));
  }
};

}  // namespace

TEST_F(Enregistreur, WritesWholeBatchesAndTheRestWhenStopped) {
  ASSERT_TRUE(enregistreur.Demarrer(dossier + "essai.can"));
  EXPECT_EQ(Taille(dossier + "essai.0"), 0);  // made at once
  Ajouter(CAN_ENREGISTREMENTS_PAR_LOT - 1);
  EXPECT_EQ(Taille(dossier + "essai.0"), 0);  // nothing written before a whole batch
  Ajouter(1);
  // One batch is written whole: 65536 bytes, which is 4096 records of 16 bytes.
  EXPECT_EQ(Taille(dossier + "essai.0"), 65536);
  Ajouter(10);
  ASSERT_TRUE(enregistreur.Arreter());
  // Arreter flushes the ten records left over: 10 × 16 = 160 bytes after the batch.
  EXPECT_EQ(Taille(dossier + "essai.0"), 65536 + 160);
  EXPECT_FALSE(enregistreur.Actif());
}

TEST_F(Enregistreur, FileFullAtTenMegabytesGoesOnInTheNext) {
  enregistreur.Demarrer(dossier + "long.can");
  Ajouter(160 * CAN_ENREGISTREMENTS_PAR_LOT);
  // 160 batches × 65536 bytes = 10485760: file 0 is full and the recorder has moved on to file 1.
  EXPECT_EQ(Taille(dossier + "long.0"), 10485760);
  EXPECT_EQ(enregistreur.NumeroFichier(), 1);
  Ajouter(CAN_ENREGISTREMENTS_PAR_LOT);
  ASSERT_TRUE(enregistreur.Arreter());
  EXPECT_EQ(Taille(dossier + "long.0"), 10485760);
  EXPECT_EQ(Taille(dossier + "long.1"), 65536);
}

TEST_F(Enregistreur, AFailedWriteStopsTheRecordingAndSaysWhy) {
  // A disk that is full: every write fails.
  std::filesystem::create_symlink("/dev/full", dossier + "plein.0");
  enregistreur.Demarrer(dossier + "plein.can");
  Ajouter(CAN_ENREGISTREMENTS_PAR_LOT - 1);
  // The record that completes a batch triggers the write; its failure stops the recorder, drops
  // the buffered records and leaves an error naming the file.
  EXPECT_FALSE(enregistreur.Ajouter(enregistrement));
  EXPECT_FALSE(enregistreur.Actif());
  EXPECT_EQ(enregistreur.NbEnregistrements(), 0u);
  EXPECT_NE(enregistreur.Erreur.find(dossier + "plein.0"), std::string::npos) << enregistreur.Erreur;
  // Stopped: nothing piles up any more.
  EXPECT_TRUE(enregistreur.Ajouter(enregistrement));
  EXPECT_EQ(enregistreur.NbEnregistrements(), 0u);
}

TEST_F(Enregistreur, AFileThatCannotBeMadeIsReportedAtTheStart) {
  ReadOnlyFolder protege(dossier);
  if (protege.Writable()) GTEST_SKIP() << "the folder stays writable here";
  // The first file cannot be made in the read-only folder, so the start fails with the file's path
  // and the system text for EACCES.
  EXPECT_FALSE(enregistreur.Demarrer(dossier + "refuse.can"));
  EXPECT_FALSE(enregistreur.Actif());
  EXPECT_NE(enregistreur.Erreur.find(dossier + "refuse.0"), std::string::npos) << enregistreur.Erreur;
  EXPECT_NE(enregistreur.Erreur.find(SystemErrorText(EACCES)), std::string::npos) << enregistreur.Erreur;
  Ajouter(3);
  EXPECT_EQ(enregistreur.NbEnregistrements(), 0u);
  // Records added after a failed start are dropped, and stopping still succeeds.
  EXPECT_TRUE(enregistreur.Arreter());
}

// ------------------------------------------------------ the board end to end

namespace {

// The scripted CAN source stands in as simulator with the board's identity and the controller's
// boards; SetUp connects and lets 4 s of fake time pass so detection of the board and its
// controller ends before the test.
struct CarteCan : testing::Test, InstallationSimulee {
  SourceCan* simu = nullptr;
  std::vector<std::string> tramesCan;
  std::vector<std::string> erreurs;

  void SetUp() override {
    simu = new SourceCan(racine.get(), kLorim, kCartes);
    racine->SetSimu(simu);
    ASSERT_TRUE(racine->Connecter());
    Avancer(4000);
    ASSERT_NE(Lorim(), nullptr);
    // Bus frames and errors the board reports are logged for the checks.
    Lorim()->Abonner(Evenements({evTrameCan, evErreur}), this,
                     [this](TCustomNoeud*, TEvenementNoeud e, const std::string& t) {
                       (e == evTrameCan ? tramesCan : erreurs).push_back(t);
                     });
  }
  TLorim* Lorim() { return racine->NbEnfants() ? dynamic_cast<TLorim*>(racine->Enfant(0)) : nullptr; }
  // The controller is the board's first child.
  TPavori* Pavori() { return dynamic_cast<TPavori*>(Lorim()->Enfant(0)); }
  // The request comes from the node's own ClasseLecture; up to 50 steps of 100 ms, 5 s of fake
  // time, are given for its callback, and it is released whatever the status.
  TResultatRequete Lire(TNoeud* noeud, int32_t premier, int32_t dernier) {
    TResultatRequete statut = reDétruit;
    auto* requete =
        noeud->ClasseLecture(nullptr, noeud, premier, dernier, [&](TCustomNoeud*, TRequete* r) { statut = r->Statut; });
    noeud->AjouterRequete(requete);
    for (int i = 0; i < 50 && statut == reDétruit; ++i) Avancer(100);
    LibererRequete(requete);
    return statut;
  }
};

}  // namespace

TEST_F(CarteCan, BoardAndControllerEndToEnd) {
  EXPECT_EQ(connexions, 1);
  EXPECT_EQ(racine->Erreurs.Count(), 0) << racine->Erreurs.Text();
  TLorim* lorim = Lorim();
  EXPECT_EQ(lorim->Nom, kLorim);
  EXPECT_EQ(lorim->TypeNoeud, "LORIM");
  ASSERT_EQ(lorim->NbEnfants(), 1);
  TPavori* pavori = Pavori();
  ASSERT_NE(pavori, nullptr);
  // The controller's identification stays empty after detection.
  EXPECT_EQ(pavori->IdentificationPavori, "");
  std::vector<std::string> cartes;
  for (TCustomNoeud* carte : pavori->Enfants) cartes.push_back(carte->Nom);
  EXPECT_EQ(cartes, (std::vector<std::string>{"PV40-UC V1.2", "PV40-MC V1.0", "PV40-ES V1.1", "PV40-CO V1.0"}));
  ASSERT_FALSE(simu->TramesCan.empty());
  EXPECT_EQ(simu->TramesCan[0], Can("0F43F0F7500000000000"));  // the probe of board F

  // The controller's boards over the bus: echo on.
  ASSERT_EQ(Lire(pavori, 0, 0x2F * 8 + 7), reAucune);
  EXPECT_TRUE(lorim->FluxCan);
  EXPECT_EQ(pavori->LireAffichage("VitesseNominale"), "1.00 m/s");
  EXPECT_EQ(pavori->LireTexte("Reference"), "PV40-MC1");
  ASSERT_EQ(Lire(pavori, 0x600 * 8, 0x600 * 8 + 7), reAucune);
  EXPECT_EQ(pavori->LireAffichage("EtatLigne"), "Repos");

  pavori->EcrireTexte("VitesseNominale", "1.60");
  // Cleared so only the frames of this write are compared: one frame.
  simu->TramesCan.clear();
  TResultatRequete ecrit = reDétruit;
  auto* ecriture = pavori->ClasseEcriture(nullptr, pavori, 0, 0x0F * 8 + 7, true,
                                          [&](TCustomNoeud*, TRequete* r) { ecrit = r->Statut; });
  pavori->AjouterRequete(ecriture);
  Avancer(500);
  LibererRequete(ecriture);
  EXPECT_EQ(ecrit, reAucune);
  EXPECT_EQ(simu->TramesCan, std::vector<std::string>{Can("0FC7F0F8800400A0A400")});
  // Forgets the first byte so the read-back shows what the source now holds.
  pavori->Page(0)->Lecture[0] = 0;
  ASSERT_EQ(Lire(pavori, 0, 0x0F * 8 + 7), reAucune);
  EXPECT_EQ(pavori->LireAffichage("VitesseNominale"), "1.60 m/s");

  // The board's own memory, with the echo off.
  ASSERT_EQ(Lire(lorim, 0, 0x1F * 8 + 7), reAucune);
  EXPECT_FALSE(lorim->FluxCan);
  EXPECT_EQ(lorim->LireTexte("NomReseau"), "RESEAU01");
  EXPECT_EQ(lorim->LireAffichage("Debit"), "250 kbit/s");
  EXPECT_EQ(connexions, 1);
}

TEST_F(CarteCan, BusFramesAreToldAndRecorded) {
  TLorim* lorim = Lorim();
  // A fixed clock makes each record's timestamp that of kMidi, so the file can be compared byte
  // for byte.
  lorim->Horloge = [] { return kMidi; };
  // A bare file name puts the recording in DossierEnregistrements.
  lorim->SetFichierLog("atelier.can");
  const std::string id010 = Can("07010" "8C0FC112233445566");
  const std::string courte = Can("070F834C0FC4142");
  simu->Injecter(id010 + courte + Can("0701A8") + id010);
  // Every injected frame is reported, short ones included, in arrival order.
  EXPECT_EQ(tramesCan, (std::vector<std::string>{id010, courte, Can("0701A8"), id010}));
  EXPECT_TRUE(lorim->Trame010);
  // An empty name stops the recording and writes out what is buffered.
  lorim->SetFichierLog("");

  // Full frames only, in the user's data folder.
  std::string enregistrement;
  ASSERT_TRUE(EnregistrementCan(id010, kMidi, enregistrement));
  auto octets = ReadFileBytes(TLorim::DossierEnregistrements() + "atelier.0");
  ASSERT_TRUE(octets.has_value());
  // Only the two full frames are recorded; the short ones are told but not stored.
  EXPECT_EQ(*octets, enregistrement + enregistrement);
  EXPECT_TRUE(erreurs.empty());
}

TEST_F(CarteCan, AFailedRecordingWriteIsReported) {
  std::filesystem::create_symlink("/dev/full", dossier + "plein.0");
  TLorim* lorim = Lorim();
  lorim->SetFichierLog(dossier + "plein.can");
  std::string trafic;
  // One batch of full frames: the write that completes it goes to /dev/full and fails.
  for (size_t i = 0; i < CAN_ENREGISTREMENTS_PAR_LOT; ++i) trafic += Can("07100" "8C0FC112233445566");
  simu->Injecter(trafic);
  EXPECT_FALSE(lorim->Enregistreur.Actif());
  // The failure is reported once as an error event carrying ErreurEnregistrement.
  ASSERT_EQ(erreurs.size(), 1u);
  EXPECT_EQ(erreurs[0], lorim->ErreurEnregistrement);
  EXPECT_NE(erreurs[0].find("plein.0"), std::string::npos);
}

// ------------------------------------------------------ the board on a line

namespace {

// A board node put straight under a FausseRacine, with no detection; the test drives the line by
// hand with Repondre and Ticks.
struct CarteCanSurLigne : testing::Test {
  TFakeClock horloge;
  std::unique_ptr<FausseRacine> racine{CreerRacine()};
  TLorim* lorim = nullptr;

  void SetUp() override {
    lorim = CreerNoeud<TLorim>(racine.get(), racine.get(), kLorim, 0);
    racine->AjouterEnfant(lorim);
    racine->Ticks(12);  // the controller's probe of board F goes unanswered
    ASSERT_EQ(racine->Detenteur, nullptr);
    // With nobody holding the line and the sent frames cleared, each test starts on an idle line.
    racine->Trames.clear();
  }
  // Cancels whatever is left on the line before the fixture is destroyed.
  void TearDown() override { racine->Annuler(); }
};

}  // namespace

TEST_F(CarteCanSurLigne, APartialOwnAnswerDoesNotHoldTheLine) {
  TResultatRequete statut = reDétruit;
  auto* requete = new TRequete(nullptr, Trame("20F800"), [&](TCustomNoeud*, TRequete* r) { statut = r->Statut; });
  lorim->AjouterRequete(requete);
  // An answer with no end byte: after seven ticks the frame goes out again instead of the line
  // staying held.
  racine->Repondre("\x02" "12");
  racine->Ticks(7);
  EXPECT_EQ(racine->Trames, (std::vector<std::string>{Trame("20F800"), Trame("20F800")}));
  racine->Repondre(Trame("1234"));
  // A full answer then ends the request without error and frees the line.
  EXPECT_EQ(statut, reAucune);
  EXPECT_EQ(racine->Detenteur, nullptr);
  LibererRequete(requete);
}

TEST_F(CarteCanSurLigne, ACurveStreamSkipsTheBoardsLeftovers) {
  std::vector<std::string> morceaux;
  auto* courbe = new TRequeteCourbe(nullptr, [&](TCustomNoeud*, TRequete* r) { morceaux.push_back(r->Reponse); });
  lorim->AjouterRequete(courbe);
  EXPECT_EQ(racine->Derniere(), Trame("90"));
  // Framed bytes within the first 500 ms are taken for the board's leftovers and not given to the
  // curve.
  racine->Repondre("\x02" "reste\x03");  // within 500 ms: the board's, not the curve's
  horloge.Advance(500);
  // After those 500 ms the raw bytes go to the callback as one chunk.
  racine->Repondre("\x82\x01");
  EXPECT_EQ(morceaux, std::vector<std::string>{"\x82\x01"});
  LibererRequete(courbe);
}

TEST_F(CarteCanSurLigne, EnvelopeOfEachSender) {
  TCustomNoeud* controleur = lorim->Enfant(0);
  struct Cas {
    TCustomNoeud* source;
    std::string trame;
    std::string envoyee;
  } cas[] = {
      {lorim, Trame("20F800"), Trame("20F800")},  // the board's own: as it stands
      {controleur, "\x01" "320F804\x03", Can("0FC5F0FB20F804000000")},
      {controleur, "\x01" "930030011223344\x03", ""},  // too long for one frame: nothing goes out
  };
  // Each case gets twelve ticks with no answer, so every request ends on its first time-out.
  for (const Cas& c : cas) {
    TResultatRequete statut = reDétruit;
    auto* requete = new TRequete(nullptr, c.trame, [&](TCustomNoeud*, TRequete* r) { statut = r->Statut; });
    c.source->AjouterRequete(requete);
    EXPECT_EQ(racine->Derniere(), c.envoyee);
    racine->Ticks(12);
    EXPECT_EQ(statut, reTimeOut1);  // nobody answers here
    LibererRequete(requete);
  }
}
