#pragma once
// The root of the node tree: every frame leaves through it and every answer
// enters through it; it keeps the configuration file, the identification
// table and the messages gathered while connecting.
#include <memory>
#include <string>

#include "core/KqdFiles.h"
#include "core/Noeuds.h"
#include "platform/rtl/StringLists.h"

class TKalder : public TCustomNoeud {
public:
  explicit TKalder(TComponent* owner);
  ~TKalder() override;
  void Initialiser() override;

  bool Emettre(TCustomNoeud* source, const std::string& trame) override;

  // Called for every node created: counts device nodes, tells evNoeudCree.
  void NoeudAjoute(TCustomNoeud* noeud);
  // Running detection requests.
  void SetDetectionsEnCours(int nombre);
  int DetectionsEnCours() const { return detections_; }
  int NbNoeudsAjoutes() const { return noeudsAjoutes_; }

  // Lines "prefix=definition file" of section "Fichiers", sorted by key in
  // descending order without regard to case.
  TStringList Identifications;
  TStringList Erreurs;
  std::unique_ptr<TKqdFile> Config;
  // Folder of the configuration file, with its trailing "/"; definition files
  // are looked up there. Empty: the configuration must be read again.
  std::string Repertoire;

  // Sorts the identification lines as the loader expects them.
  static void TrierIdentifications(TStringList& lignes);

private:
  int detections_ = 0;
  int noeudsAjoutes_ = 0;
};
