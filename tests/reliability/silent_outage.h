#pragma once

#include <QString>

namespace yarnek::test {

// Why the process is not in a network of its own; empty when it is.
QString& privateNetworkRefusal();

}  // namespace yarnek::test
