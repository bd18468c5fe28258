#pragma once
// The access keys ("&X" in a caption) that two shown items of one menu
// share, for the kept menu trees: a caption that adds one changes the tree.
// Qt moves between the items of a shared key at each press instead of
// running one.
#include <QAction>
#include <QMenu>

#include <map>
#include <string>
#include <vector>

namespace platformtest {

// The key of a caption, upper case; 0 without one ("&&" is a plain "&").
inline QChar AccessKey(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i)
        if (caption[i] == u'&') {
            if (caption[i + 1] != u'&') return caption[i + 1].toUpper();
            ++i;
        }
    return QChar();
}

// One line per key shared in a menu: "<menu path>: <key> (<caption>, <caption>)",
// the menus walked from `items` (a menu bar's or a menu's actions) down.
inline void SharedAccessKeys(const QList<QAction*>& items, const std::string& path,
                             std::vector<std::string>& out) {
    std::map<QChar, std::vector<std::string>> byKey;
    for (const QAction* a : items) {
        if (a->isSeparator() || !a->isVisible()) continue;
        if (const QChar k = AccessKey(a->text()); !k.isNull()) byKey[k].push_back(a->text().toStdString());
    }
    for (const auto& [key, captions] : byKey) {
        if (captions.size() < 2) continue;
        std::string line =
            (path.empty() ? std::string("menu bar") : path) + ": " + QString(key).toStdString() + " (";
        for (std::size_t i = 0; i < captions.size(); ++i)
            line += (i ? ", " : "") + captions[i];
        out.push_back(line + ")");
    }
    for (const QAction* a : items)
        if (a->menu() && a->isVisible())
            SharedAccessKeys(a->menu()->actions(),
                             (path.empty() ? "" : path + " > ") + a->text().toStdString(), out);
}

} // namespace platformtest
