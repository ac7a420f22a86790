#pragma once

#include <QByteArray>

// The enciphered catalogue that ships inside the program (the resource "STORM"), byte for byte.
// Empty when the program was linked without it.
QByteArray BuiltInCatalogueBytes();
