#pragma once

#include <QProcess>
#include <QString>

// Installs the build tree into `prefix` as a user does (cmake --install --prefix); what went wrong,
// or nothing.
inline QString installBuildTree(const QString& prefix) {
    QProcess install;
    install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(QS_TEST_BUILD_TREE),
                                            QStringLiteral("--prefix"), prefix});
    if (!install.waitForFinished(120000)) {
        install.kill();
        install.waitForFinished();
        return QStringLiteral("cmake --install did not end within 2 minutes");
    }
    if (install.exitStatus() != QProcess::NormalExit || install.exitCode() != 0)
        return QStringLiteral("cmake --install failed: ") + QString::fromUtf8(install.readAllStandardError());
    return {};
}
