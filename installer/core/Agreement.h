#pragma once
// The agreement Vorandel Setup shows before it installs.
#include <QString>

namespace installer {

// The notice of the suite followed by the licence notices of the libraries it uses.
QString agreementText();

} // namespace installer
