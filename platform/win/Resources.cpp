/*
 * Reads a built-in file through Qt's resource system by putting ":/" before the path; returns
 * nothing when the file cannot be opened.
 */
#include "platform/win/Resources.h"

#include <QFile>

std::optional<std::string> ReadResource(std::string_view path) {
  QFile file(QStringLiteral(":/") + QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}
