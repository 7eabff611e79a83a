#include "ui/qt/windows/chat_window.h"

#include "ui/design_texts.h"
#include "ui/qt/windows/form_controls.h"
#include "ui/qt/windows/window_icons.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace yarnek::qtui {

ChatWindow::ChatWindow(std::shared_ptr<const EventGate> eventGate)
    : QtWindow(QStringLiteral("frmChat"), ui::design::kChatCaption.toString(), applicationIcon(),
               Placement::CentredOnFirstShow, std::move(eventGate)),
      txtChat_(nullptr),
      lstUsers_(nullptr),
      txtSend_(nullptr),
      cmdSend_(nullptr),
      users_(nullptr),
      send_(nullptr) {
  QMenuBar* menus = buildMenus();
  const int menuHeight = menus->sizeHint().height();
  setClientSizeTwips(7815, 4455, menuHeight);
  menus->setGeometry(0, 0, width(), menuHeight);

  // The design's places count from the client area, below the menu bar.
  auto* client = new QWidget(this);
  client->setGeometry(0, menuHeight, width(), height() - menuHeight);
  const TwipsScale& t = twips();

  txtChat_ = named(new TranscriptView(client), QStringLiteral("txtChat"));
  txtChat_->setGeometry(t.rect(120, 120, 5535, 3615));
  lstUsers_ = named(new FlatListWidget(client), QStringLiteral("lstUsers"));
  lstUsers_->offerInContextMenu(QStringLiteral("mnuSendMessage"), QStringLiteral("&Send Message"));
  lstUsers_->setContextMenuAdditions([this](QMenu& menu) {
    if (const std::optional<QString> nickname = users_.selectedItem()) offerIgnore(menu, *nickname);
  });
  lstUsers_->setGeometry(t.rect(5760, 120, 1935, 4215));
  txtSend_ = named(new QtRichTextBox(client), QStringLiteral("txtSend"));
  txtSend_->setGeometry(t.rect(120, 3840, 4455, 495));
  cmdSend_ = makeButton(client, QStringLiteral("cmdSend"), QStringLiteral("&Send"), t.rect(4680, 3840, 975, 495));
  cmdSend_->setEnabled(false);
  users_ = QtTreeList(lstUsers_);
  send_ = QtButton(cmdSend_);

  setTabOrder(txtChat_, lstUsers_);
  setTabOrder(lstUsers_, txtSend_);
  setTabOrder(txtSend_, cmdSend_);
  txtSend_->setFocus(Qt::OtherFocusReason);
  txtChat_->offerFind(txtSend_);

  connect(cmdSend_, &QPushButton::clicked, this, [this] {
    runHandler([this] {
      if (events()) events()->sendClicked();
    });
  });
  txtSend_->setChangeHandler([this] {
    runHandler([this] {
      if (events()) events()->sendBoxChanged();
    });
  });
  txtSend_->setKeyDownHandler([this](int& keyCode, int shift) {
    runHandler([&] {
      if (events()) events()->sendBoxKeyDown(keyCode, shift);
    });
  });
  lstUsers_->setDoubleClickHandler([this] {
    runHandler([this] {
      if (events()) events()->usersDoubleClicked();
    });
  });
}

QMenuBar* ChatWindow::buildMenus() {
  auto* bar = named(new QMenuBar(this), QStringLiteral("menuBar"));
  bar->setNativeMenuBar(false);  // part of the window's fixed design

  auto addItem = [this](QMenu* menu, const QString& name, const QString& caption, const QKeySequence& shortcut,
                        void (ui::ChatWindowEvents::*event)()) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [this, event] {
      runHandler([this, event] {
        if (events()) (events()->*event)();
      });
    });
  };

  // A screen reader names an open menu by its window title, which Qt leaves
  // empty: it is the title the bar shows.
  auto addMenu = [bar](const QString& name, const QString& title) {
    QMenu* menu = named(bar->addMenu(title), name);
    menu->setWindowTitle(title);
    return menu;
  };

  QMenu* file = addMenu(QStringLiteral("mnuFile"), QStringLiteral("File"));
  addItem(file, QStringLiteral("rmchng"), QStringLiteral("Change Rooms"), QKeySequence(Qt::CTRL | Qt::Key_R),
          &ui::ChatWindowEvents::changeRoomsClicked);
  addItem(file, QStringLiteral("mnuLogout"), QStringLiteral("Logout"), QKeySequence(Qt::CTRL | Qt::Key_L),
          &ui::ChatWindowEvents::logoutClicked);
  // After the design's items, so that they keep their places in the menu.
  file->addSeparator();
  QAction* history = file->addAction(QStringLiteral("History\u2026"));
  history->setObjectName(QStringLiteral("mnuHistory"));
  history->setShortcut(historyShortcut());
  connect(history, &QAction::triggered, this, [this] { openHistory(); });
  QMenu* help = addMenu(QStringLiteral("mnuHelp"), QStringLiteral("Help"));
  addItem(help, QStringLiteral("mnuAbout"), QStringLiteral("About"), QKeySequence(),
          &ui::ChatWindowEvents::aboutClicked);
  return bar;
}

void ChatWindow::closeEvent(QCloseEvent* event) {
  bool cancel = false;
  runHandler([&] {
    if (events()) events()->unloadRequested(cancel);
  });
  if (cancel)
    event->ignore();
  else
    event->accept();  // hidden, kept with its contents
}

}  // namespace yarnek::qtui
