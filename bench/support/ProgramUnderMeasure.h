#pragma once

#include <QProcessEnvironment>
#include <QString>

class PrivateSessionBus;
class QTemporaryDir;

// What the benchmarks that measure a running program share.
namespace ProgramUnderMeasure {

// The quillstack binary to measure: `builtBeside`, the one built with the benchmark, unless
// QS_BENCH_QUILLSTACK names another (an older build, to compare).
QString quillstackBinary(const QString& builtBeside);

// An environment on `bus` whose settings, data and cache folders lie in `home`, the settings file
// holding `settingsJson`.
QProcessEnvironment homeEnvironment(const PrivateSessionBus& bus, const QTemporaryDir& home,
                                    const QByteArray& settingsJson);

} // namespace ProgramUnderMeasure
