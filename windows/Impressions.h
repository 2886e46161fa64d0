#pragma once
// A print on the program's printer as the windows make it: the pages drawn
// between the start and the end of the document, and a failure told in one
// message, the same from every window.
#include <functional>

class TPrinter;

// Starts the document, lets `dessiner` draw its pages and ends it. A print
// that fails is told (message 255, then the file and the system's reason
// for a PDF file); a print dialog the user cancelled is not. True when the
// document was printed whole.
bool Imprimer(TPrinter& imprimante, const std::function<void()>& dessiner);
