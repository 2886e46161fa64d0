#include "Kalder.h"

#include <algorithm>

#include "core/Detection.h"
#include "core/Noeud.h"
#include "core/Simulateurs.h"
#include "core/Traductions.h"
#include "link/LinkPort.h"
#include "link/LinkTapi.h"
#include "link/LinkTapiSel.h"
#include "platform/comm/ComPorts.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Text.h"
#include "platform/win/Timers.h"

TKalder::TKalder(TComponent* owner) : TCustomNoeud(owner, nullptr, "Kalder", -1) {
  SetRacine(this);
  TimeOut1 = TimeOut2 = 200;
  TimeOut1Enfants = TimeOut2Enfants = 200;
  port_ = new TLinkComPort(this);
  port_->SetAutoOpen(false);
  port_->SetTapiMode(tmOff);
  port_->SetHWFlowOptions({});
  port_->SetSWFlowOptions(swfNone);
  port_->SetLogName("c:\\Link.log");
  tapi_ = new TLinkTapiDevice(this);
  tapi_->ComPort = port_;
  tapi_->OnTapiConnect = [this](TComponent* sender) { SurTapiConnexion(sender); };
  tapi_->OnTapiDTMF = [this](TComponent*, char chiffre, int) { SurTapiChiffre(chiffre); };
  tapi_->OnTapiLog = [this](TComponent* cp, TTapiLogCode log) { SurTapiLog(cp, log); };
  fenetre_ = AllocateHWnd([this](TMessage& m) { WndProc(m); });
  timer_ = new TTimer(this);
  timer_->SetInterval(TICK_KALDER_MS);
  timer_->SetOnTimer([this](TComponent*) { Tick(TICK_KALDER_MS); });
  // The serial ports of the machine (less those the settings hide), then the modem lines.
  for (int numero : ComPortNumbers())
    if (!PortExclu(numero)) Peripheriques.Add("COM" + IntToStr(numero));
  for (int i = 0; i < tapi_->DeviceList().Count(); ++i) Peripheriques.Add(tapi_->DeviceList()[i]);
}

TKalder::~TKalder() {
  delete timer_;
  Arreter();
  LibererDiffere();
  // The modem device goes first, without its handlers and without the port,
  // so that hanging up on the way out reaches neither.
  tapi_->ComPort = nullptr;
  tapi_->OnTapiConnect = nullptr;
  tapi_->OnTapiDTMF = nullptr;
  tapi_->OnTapiLog = nullptr;
  delete tapi_;
  tapi_ = nullptr;
  OnConnection = nullptr;
  delete simu_;
  DeallocateHWnd(fenetre_);
}

void TKalder::Configurer() {
  if (NomFichierConfig.empty()) NomFichierConfig = ChangeFileExt(ProgramFolder() + "kalder", ".ini");
  Repertoire = ExtractFilePath(NomFichierConfig);
  if (Repertoire.empty()) Repertoire = "./";
  if (!FileExists(NomFichierConfig)) Erreurs.Add(Format(MessageTraduit(0), {NomFichierConfig}));
  Config = std::make_unique<TKqdFile>(NomFichierConfig);
  Identifications.Clear();
  Config->ReadSectionValues("Fichiers", Identifications);
  TrierIdentifications(Identifications);
  PavoriBV = Config->ReadString("Kalder", "PavoriBV", ",");
  if (PavoriBV.empty() || PavoriBV.back() != ',') PavoriBV += ',';
  PavoriIdV = Config->ReadString("Kalder", "PavoriIdV", ",");
}

bool TKalder::Connecter() {
  if (Repertoire.empty()) Configurer();
  if (actif_) return true;
  // A new line takes exchanges again, whatever was given up before.
  cloture_ = false;
  if (Device.empty()) return false;

  if (StartsText("com", Device)) {
    Detenteur = nullptr;
    Curseur = nullptr;
    NumeroCompose.clear();
    // A simulator stands in the port's place: the port stays closed, so the
    // program runs where that port does not exist.
    if (!simu_) {
      try {
        port_->SetDTR(false);
        port_->SetTapiMode(tmOff);
        port_->SetComNumber(uint16_t(StrToInt(Device.substr(3))));
        port_->SetOpen(true);
        // What a device said to an earlier session is no answer to this one.
        ViderEntree();
        port_->SetOnTriggerAvail([this](TComponent* cp, uint16_t nombre) { RecevoirPort(cp, nombre); });
        // Told from inside the port's own calls: acted on once they are over.
        // The port may still count as open then (it closes once a delivery
        // further up the stack has ended): the notice names its line instead.
        LPARAM ligne = ++ligne_;
        port_->SetOnPortLost(
            [this, ligne](TComponent*, int) { PostMessage(fenetre_, WM_KALDER, KALDER_LIGNE_PERDUE, ligne); });
      } catch (const std::exception& e) {
        Erreurs.Add(e.what());
        return false;
      }
    }
    actif_ = true;
    AjouterRequete(new TRDKalder(this));
    return true;
  }

  annule_ = false;
  if (!simu_) {
    if (tapi_->GetCallState() != 0) return false;
    try {
      port_->SetDTR(true);
    } catch (const std::exception&) {
      // A port without modem lines (a USB adapter, a pty) still carries data.
    }
  }
  std::string numero;
  if (OnTapiDial) OnTapiDial(this, numero);
  IdentiteAttendue.clear();
  IdentitesVues.clear();
  AppelVocal = false;
  size_t deuxPoints = numero.find(':');
  if (deuxPoints != std::string::npos) {
    std::string prefixe = numero.substr(0, deuxPoints);
    if (SameText(prefixe.substr(0, 3), "QEL")) {
      AppelVocal = true;
      std::string identite = prefixe.size() > 3 ? prefixe.substr(3) : std::string();
      if (!identite.empty() && identite.size() < 8) identite.insert(0, 8 - identite.size(), '0');
      IdentiteAttendue = identite;
      Rappel = !identite.empty();
    }
    numero = numero.substr(deuxPoints + 1);
  }
  NumeroCompose = numero;
  // No number (the user cancelled the phone book): no call, simulated or not.
  if (numero.empty()) return false;
  port_->SetTapiMode(tmOn);
  if (simu_) {
    actif_ = true;
    appelConnecte_ = true;
    SurTapiConnexion(this);
    return true;
  }
  try {
    tapi_->SetEnableVoice(false);
    tapi_->SetSelectedDevice(Device);
    tapi_->SetEnableVoice(AppelVocal);
    appelConnecte_ = false;
    tapi_->Dial(numero);
  } catch (const std::exception& e) {
    Erreurs.Add(e.what());
    return false;
  }
  actif_ = true;
  return true;
}

bool TKalder::Deconnecter() {
  if (!actif_) {
    annule_ = true;
    return false;
  }
  Repertoire.clear();
  IdentiteAttendue.clear();
  Rappel = false;
  if (EstTapi() && !simu_) {
    // The end of the call stops the tree (ltapiCallFinish).
    try {
      tapi_->CancelCall();
    } catch (const std::exception&) {
      // No call to cancel any more: disconnecting goes on regardless.
    }
    return false;
  }
  Arreter();
  return true;
}

void TKalder::Arreter() {
  Annuler();
  Erreurs.Clear();
  Detenteur = nullptr;
  calme_ = false;
  port_->SetOnTriggerAvail(nullptr);
  port_->SetOnPortLost(nullptr);
  try {
    port_->SetOpen(false);
  } catch (const std::exception&) {
    // A port lost on the way closes all the same.
  }
  if (dansLArbre_ > 0) {
    // A node whose call is still on the way back must outlive it.
    aLiberer_.insert(aLiberer_.end(), Enfants.begin(), Enfants.end());
    Enfants.clear();
  } else {
    LibererEnfants();
  }
  Notifier(this, evDeconnexion, "");
  detections_ = 0;
  actif_ = false;
  noeudsAjoutes_ = 0;
  connecte_ = false;
  TimeOut1 = timeOut1Normal_;  // a voice probe raises it
  cloture_ = false;
}

void TKalder::Raccrocher() { PostMessage(fenetre_, WM_KALDER, KALDER_RACCROCHER, 0); }

bool TKalder::EstTapi() const { return port_->TapiMode() == tmOn; }
int TKalder::NumeroPortCom() const { return EstTapi() && !simu_ ? tapi_->GetComNumber() : port_->ComNumber(); }
int TKalder::TapiEssais() const { return tapi_->MaxAttempts; }
void TKalder::SetTapiEssais(int essais) { tapi_->MaxAttempts = uint16_t(essais); }
int TKalder::TapiAttente() const { return tapi_->RetryWait; }
void TKalder::SetTapiAttente(int secondes) { tapi_->RetryWait = uint16_t(secondes); }
int TKalder::BaudPort() const { return port_->Baud(); }
bool TKalder::PortOuvert() const { return port_->Open(); }
void TKalder::SetPortOuvert(bool ouvert) { port_->SetOpen(ouvert); }

namespace {
// The line must stay silent this long to count as quiet: the time of the
// longest answer (STX, 32 hex digits, ETX and some slack) at the line's rate.
constexpr int kCaracteresTrame = 40;
// A line that never falls silent is given up on after this long.
constexpr int64_t kCalmeMaxMs = 1000;
}  // namespace

int64_t TKalder::Horloge() const { return TimerClockMs(); }

void TKalder::ViderEntree() {
  if (simu_ || !port_->Open()) return;
  try {
    port_->FlushInBuffer();
  } catch (const std::exception&) {
    // A port lost meanwhile has nothing left to discard.
  }
}

void TKalder::ExigerCalme(int32_t silenceMs) {
  // Only a line through the port can carry a late answer.
  if (simu_ || !port_->Open() || (EstTapi() && tapi_->EnableVoice())) return;
  int64_t trame = int64_t(kCaracteresTrame) * 10 * 1000 / std::max(1, port_->Baud());
  silenceCalme_ = std::max<int64_t>(silenceMs, trame);
  calme_ = true;
  debutCalme_ = dernierOctet_ = Horloge();
}

void TKalder::Sortir() {
  if (--dansLArbre_ == 0) LibererDiffere();
}

void TKalder::LibererDiffere() {
  while (!aLiberer_.empty()) {
    TCustomNoeud* noeud = aLiberer_.back();
    aLiberer_.pop_back();
    delete noeud;
  }
}

bool TKalder::Recevoir(TCustomNoeud* source, TCustomNoeud* destination, const std::string& donnees, int erreur) {
  Dedans dedans(this);
  return TCustomNoeud::Recevoir(source, destination, donnees, erreur);
}

void TKalder::Tick(int ms) {
  Dedans dedans(this);
  if (calme_) {
    int64_t maintenant = Horloge();
    if (maintenant - dernierOctet_ >= silenceCalme_ || maintenant - debutCalme_ >= kCalmeMaxMs) {
      calme_ = false;
      ViderEntree();
      MessageSuivant();
    }
  }
  TCustomNoeud::Tick(ms);
}

bool TKalder::Emettre(TCustomNoeud* source, const std::string& trame) {
  if (Detenteur || calme_) return false;
  // An empty frame (the voice probe) sends nothing but still waits for the answer.
  if (!trame.empty()) {
    if (simu_) {
      simu_->Recevoir(trame);
    } else if (EstTapi() && tapi_->EnableVoice()) {
      try {
        tapi_->SendTone(trame);
      } catch (const std::exception&) {
        // Dropped: the exchange times out like any unanswered frame.
      }
    } else if (port_->Open()) {
      try {
        port_->PutString(trame);
      } catch (const std::exception&) {
        // Dropped: the exchange times out like any unanswered frame.
      }
    }
  }
  Notifier(this, evEmission, trame);
  Detenteur = source;
  Curseur = source;
  return true;
}

void TKalder::RecevoirPort(TComponent*, int nombre) {
  std::string texte;
  texte.reserve(size_t(nombre));
  for (int i = 0; i < nombre; ++i) texte += simu_ ? simu_->LireCaractere() : port_->GetChar();
  Notifier(this, evReception, texte);
  if (calme_) {
    dernierOctet_ = Horloge();
    return;  // the late end of an exchange already over
  }
  Recevoir(this, nullptr, texte, 0);
}

void TKalder::DetectionTerminee() {
  TCustomNoeud::DetectionTerminee();
  connecte_ = noeudsAjoutes_ > 0;
  if (OnConnection) OnConnection(this);
}

void TKalder::NoeudAjoute(TCustomNoeud* noeud) {
  if (dynamic_cast<TNoeud*>(noeud)) ++noeudsAjoutes_;
  Notifier(noeud, evNoeudCree, noeud->Nom);
}

void TKalder::SetDetectionsEnCours(int nombre) {
  bool fin = detections_ != 0 && nombre == 0;
  detections_ = nombre;
  if (fin) PostMessage(fenetre_, WM_KALDER, KALDER_FIN_DETECTION, 0);
}

void TKalder::SetSimu(TSimu* simu) {
  if (simu_ && simu_ != simu) simu_->Puits = nullptr;
  if (simu) {
    port_->SetOnTriggerAvail(nullptr);
    simu->Puits = [this](int nombre) { RecevoirPort(nullptr, nombre); };
  }
  simu_ = simu;
}

void TKalder::SurTapiConnexion(TComponent* sender) {
  if (sender != this && AppelVocal) return;  // the modem node comes with the first digit
  if (!simu_) port_->SetOnTriggerAvail([this](TComponent* cp, uint16_t nombre) { RecevoirPort(cp, nombre); });
  auto* modem = CreerNoeud<TModem>(this, this, "Modem", -1);
  AjouterEnfant(modem);
  Rappel = false;
}

void TKalder::SurTapiChiffre(char chiffre) {
  if (Enfants.empty()) SurTapiConnexion(this);
  std::string texte(1, chiffre);
  Notifier(this, evReception, texte);
  Recevoir(this, nullptr, texte, 0);
}

void TKalder::SurTapiLog(TComponent* cp, TTapiLogCode log) {
  if (log == ltapiConnect) appelConnecte_ = true;
  if (log == ltapiCallFinish) {
    // A number that never answers is not dialled again for ever: only a
    // call that reached a unit (the wrong one) asks for another.
    if (!appelConnecte_) Rappel = false;
    if (Rappel && !annule_) {
      Arreter();
      PostMessage(fenetre_, WM_KALDER, KALDER_RAPPELER, 0);
      return;
    }
    // Told first: the windows on the call's nodes close while the nodes exist.
    if (OnTapiLog) OnTapiLog(cp, log);
    Arreter();
    return;
  }
  if (OnTapiLog) OnTapiLog(cp, log);
}

void TKalder::WndProc(TMessage& message) {
  if (message.Msg != WM_KALDER) return;
  switch (message.WParam) {
    case KALDER_FIN_DETECTION:
      // A notice still queued when the line was stopped, or overtaken by a
      // new detection, must not announce a connection.
      if (actif_ && detections_ == 0) DetectionTerminee();
      break;
    case KALDER_CONNECTER:
      Connecter();
      break;
    case KALDER_LIGNE_PERDUE:
      // Only the line still in use: a notice overtaken by a disconnection,
      // or by a new line, is stale.
      if (!actif_ || EstTapi() || message.LParam != ligne_) break;
      if (OnLignePerdue) OnLignePerdue(this);
      else Deconnecter();
      break;
    // A simulator stands for the modem too: its call ends at once, and
    // dialling again reaches it at once.
    case KALDER_RACCROCHER:
      if (simu_) {
        if (actif_) SurTapiLog(this, ltapiCallFinish);
      } else {
        try {
          tapi_->CancelCall();
        } catch (const std::exception&) {
          // The call already ended: there is nothing left to hang up.
        }
      }
      break;
    case KALDER_RAPPELER:
      if (simu_) {
        if (!actif_) {
          actif_ = true;
          appelConnecte_ = true;
          SurTapiConnexion(this);
          if (annule_) Raccrocher();
        }
      } else if (!actif_) {
        try {
          appelConnecte_ = false;
          tapi_->Dial(tapi_->Number());
          actif_ = true;
          if (annule_) Raccrocher();
        } catch (const std::exception& e) {
          Erreurs.Add(e.what());
        }
      }
      break;
    default:
      break;
  }
}

void TKalder::TrierIdentifications(TStringList& lignes) {
  // Longer prefixes of a family sort before the shorter ones ("ABC1" before
  // "ABC"), so the most precise entry is met first.
  for (int i = 0; i < lignes.Count(); ++i) {
    for (int j = i + 1; j < lignes.Count(); ++j) {
      if (CompareText(lignes.Names(i), lignes.Names(j)) < 0) {
        std::string a = lignes[i];
        lignes.Put(i, lignes[j]);
        lignes.Put(j, a);
      }
    }
  }
}
