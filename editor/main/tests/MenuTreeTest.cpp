// Quillon5's menus and tool bars item for item as the program starts (no
// file taken in yet): titles, ids, captions, shortcuts, separators and
// enabled states, and the access keys two items of one menu share, against
// the tree kept in menu_tree.txt. The commands are
// declared by the modules that own them; this holds their items where they
// were.
#include "core/Prompt.h"
#include "editor/main/Quillon5App.h"
#include "editor/main/TForm1.h"
#include "platform/testing/AccessKeys.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Item(const QAction* a) {
    std::string s;
    if (!a->objectName().isEmpty()) s += a->objectName().toStdString() + ": ";
    s += a->text().toStdString();
    if (!a->shortcut().isEmpty()) s += " <" + a->shortcut().toString().toStdString() + ">";
    if (!a->isEnabled()) s += " [off]";
    // A submenu shut as a whole does not open under the pointer either.
    if (a->menu() && !a->menu()->isEnabled()) s += " [shut]";
    if (a->isCheckable()) s += a->isChecked() ? " [checked]" : " [checkable]";
    if (!a->isVisible()) s += " [hidden]";
    return s;
}

void DumpMenu(const QList<QAction*>& actions, int depth, std::ostream& out) {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    for (const QAction* a : actions) {
        if (a->isSeparator()) {
            out << indent << "----\n";
            continue;
        }
        out << indent << Item(a) << "\n";
        if (a->menu()) DumpMenu(a->menu()->actions(), depth + 1, out);
    }
}

std::string Tree(quillon::TForm1& f) {
    std::ostringstream out;
    out << "title: " << f.windowTitle().toStdString() << "\n";
    out << "menus\n";
    DumpMenu(f.menuBar()->actions(), 1, out);
    std::vector<std::string> shared;
    platformtest::SharedAccessKeys(f.menuBar()->actions(), "", shared);
    out << "access keys shared\n";
    for (const std::string& line : shared)
        out << "  " << line << "\n";
    for (const QToolBar* bar : f.findChildren<QToolBar*>()) {
        out << "tool bar " << bar->objectName().toStdString() << "\n";
        for (const QAction* a : bar->actions())
            out << "  "
                << (a->isSeparator() ? std::string("----") : a->toolTip().toStdString() + " " + Item(a))
                << "\n";
    }
    return out.str();
}

std::string Kept() {
    std::ifstream in(std::string(SUITE_SOURCE_DIR) + "/editor/main/tests/menu_tree.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Quillon5MenuTree, ItemForItemAsKeptAndEveryCommandInIt) {
    const fs::path root = fs::temp_directory_path() / ("quillon_menu_tree_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    core::ScriptedPrompter prompter;
    AppServices services;
    services.ProgramDir = root.string();
    services.SettingsDir = root.string();
    services.Prompter = &prompter;
    {
        Quillon5App app(services);
        // Every command has its menu item; the kept tree holds them all, so
        // a command lost or added shows there.
        for (const auto& c : app.Commands.Commands())
            EXPECT_NE(app.Form1->Action(c.Id), nullptr) << c.Id;
        const std::string tree = Tree(*app.Form1);
        // MENU_TREE_OUT=<file> writes the tree as this build has it.
        if (const char* out = std::getenv("MENU_TREE_OUT")) std::ofstream(out, std::ios::binary) << tree;
        EXPECT_EQ(tree, Kept());
    }
    fs::remove_all(root);
}

} // namespace
