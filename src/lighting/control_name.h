#pragma once
// Name tests of the light editors' controls: names compare without case, and a family of
// controls is a prefix followed by its index ("audiocolor_option_3").

#include <QLatin1String>
#include <QString>

namespace zova::lighting {

inline bool is(const QString& a, const char* b) {
  return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The index n of a control named prefix + n, -1 for other names.
inline int family_index(const QString& name, const char* prefix) {
  const QLatin1String p(prefix);
  if (!name.startsWith(p, Qt::CaseInsensitive) || name.size() == p.size()) return -1;
  bool ok = false;
  const int n = name.mid(p.size()).toInt(&ok);
  return ok && n >= 0 ? n : -1;
}

}  // namespace zova::lighting
