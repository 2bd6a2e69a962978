#pragma once
// What every test of the plan window starts from: a window on a fresh data folder, its controls
// found by their object names, the messages it would have shown recorded.
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "window/plan_table.h"
#include "window/plan_window.h"

namespace rebarcut::testing {

using TableRows = std::vector<std::vector<std::string>>;

/// The byte order mark that opens a table the window saves.
inline const std::string bom = "\xEF\xBB\xBF";

struct PlanWindowFixture {
    TempFolder folder;
    std::optional<PlanWindow> window;
    QStringList notices;

    /// (Re)makes the window, which loads the tables of the folder; its failure notices are
    /// recorded, not shown.
    void make_window() {
        window.reset();
        window.emplace(plan_settings_for_data_dir(folder.path()));
        window->set_failure_notice([this](const QString& m) { notices.append(m); });
    }
    /// (Re)opens the window and shows it; the question on unsaved edits answers: discard them.
    void open() {
        make_window();
        window->set_unsaved_question([] { return PlanWindow::UnsavedAnswer::discard; });
        show();
    }
    void show() {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(&*window));
    }

    /// The window's control of that object name; a test of a control the window lacks ends here.
    template <typename T>
    T* control(const char* name) {
        T* c = window->findChild<T*>(QString::fromLatin1(name));
        if (!c) qFatal("no control %s", name);
        return c;
    }
    QLineEdit* field(const char* name) { return control<QLineEdit>(name); }
    PlanTable* order() { return control<PlanTable>("OrderTable"); }
    PlanTable* stock() { return control<PlanTable>("StockTable"); }
    QString status() { return control<QLabel>("StatusLabel")->text(); }

    std::string file(const char* name) { return read_file(folder / name); }
    bool exists(const char* name) { return std::filesystem::exists(folder / name); }
};

/// The rows that hold something, as the table shows them, up to their last cell that does.
inline TableRows filled(const PlanTable* table) {
    TableRows out;
    for (auto row : table->cells()) {
        while (!row.empty() && row.back().empty()) row.pop_back();
        if (!row.empty()) out.push_back(row);
    }
    return out;
}

}  // namespace rebarcut::testing
