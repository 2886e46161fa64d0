#pragma once
// Opening a file with the desktop's own program for it.
#include <functional>
#include <string>

// Starts `xdg-open fichier` on its own, without waiting for it: the desktop
// opens the file in the user's text editor. The name is handed over as one
// argument, never through a shell, so spaces and quotes in it are harmless.
// False when xdg-open could not be started (not installed, say). When it
// starts but fails (no program for this kind of file), `echec` is called
// later, in the user-interface thread. User-interface thread only.
bool OuvrirDansEditeur(const std::string& fichier, std::function<void()> echec = {});

// Moves a file or folder to the desktop's trash (the freedesktop.org trash
// of the user's data folder), from where the user can restore it. False,
// with the reason, when there is no trash for it or the move failed.
bool MoveToTrash(const std::string& path, std::string* error = nullptr);
