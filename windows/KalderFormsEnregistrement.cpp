// Kept apart from the window itself: the class table lives with the main
// window (kalder_shell), which links this library; only the program, which
// has both, pulls this file in.
#include "shell/Arbres.h"
#include "windows/KalderForms.h"

void EnregistrerKalderForm() { EnregistrerClasseFiche(CLASSE_FICHE_FORMULAIRE, CreerKalderForm); }
