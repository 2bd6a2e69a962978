#include "window/message_box.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace rebarcut {

namespace {

QString title_of(QWidget* parent) { return parent ? parent->window()->windowTitle() : QString(); }

}  // namespace

void show_warning(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Warning, title_of(parent), message, QMessageBox::Ok, parent);
    box.setDefaultButton(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("確定"));
    box.exec();
}

bool ask_yes_no(QWidget* parent, const QString& question, QPointer<QMessageBox>* open_box) {
    QMessageBox box(QMessageBox::Question, title_of(parent), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否"));
    if (open_box) *open_box = &box;
    return box.exec() == QMessageBox::Yes;
}

bool ask_go_on(QWidget* parent, const QString& question, const QString& go_on) {
    QMessageBox box(QMessageBox::Question, title_of(parent), question, QMessageBox::NoButton,
                    parent);
    QPushButton* yes = box.addButton(go_on, QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == yes;
}

SaveAnswer ask_save_discard_cancel(QWidget* parent, const QString& question) {
    QMessageBox box(QMessageBox::Question, title_of(parent), question,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    box.button(QMessageBox::Save)->setText(QStringLiteral("儲存"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("不儲存"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    switch (box.exec()) {
        case QMessageBox::Save:
            return SaveAnswer::save;
        case QMessageBox::Discard:
            return SaveAnswer::discard;
        default:
            return SaveAnswer::cancel;
    }
}

}  // namespace rebarcut
