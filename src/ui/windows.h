#pragma once
// The four windows as the logic sees them: their controls, and the events
// they raise into the logic. Control names are the windows' own.

#include "ui/compose_box.h"
#include "ui/controls.h"
#include "ui/earlier_transcript.h"

namespace yarnek::ui {

// Login window frmClient: exists for the whole run.
class LoginView : public Window {
 public:
  virtual TextBox& txtNick() = 0;
  virtual TextBox& txtServer() = 0;
  virtual CheckBox& chkRemember() = 0;
  virtual StatusBar& stat() = 0;  // panel 1: status text; panel 2: clock, kept by the window itself
};

class LoginWindowEvents {
 public:
  virtual ~LoginWindowEvents() = default;
  virtual void loginClicked() = 0;    // cmdLogin
  virtual void cykClicked() = 0;      // cyk, "Connect to Yarnek"
  virtual void unloadRequested() = 0; // close box: the program ends
};

// Room list frmRooms: created when needed, destroyed by a join or its close box.
class RoomsView : public Window {
 public:
  virtual TreeList& lstRooms() = 0;
};

class RoomsWindowEvents {
 public:
  virtual ~RoomsWindowEvents() = default;
  virtual void createRoomClicked() = 0;   // cmdCreate
  virtual void roomsDoubleClicked() = 0;  // lstRooms DblClick
};

// Room chat frmChat: created hidden by its first use, only ever hidden after.
class ChatView : public Window {
 public:
  virtual RichTextBox& txtChat() = 0;
  // What txtChat shows above its own lines on request.
  virtual EarlierTranscript& earlierLines() = 0;
  virtual TreeList& lstUsers() = 0;
  virtual ComposeBox& txtSend() = 0;
  virtual Button& cmdSend() = 0;
};

class ChatWindowEvents {
 public:
  virtual ~ChatWindowEvents() = default;
  virtual void sendClicked() = 0;
  virtual void sendBoxChanged() = 0;
  // Enter has key code 13; setting keyCode to 0 swallows the key.
  virtual void sendBoxKeyDown(int& keyCode, int shift) = 0;
  virtual void usersDoubleClicked() = 0;
  virtual void aboutClicked() = 0;
  virtual void logoutClicked() = 0;       // Ctrl+L
  virtual void changeRoomsClicked() = 0;  // Ctrl+R
  // Close box; setting cancel refuses the close.
  virtual void unloadRequested(bool& cancel) = 0;
};

// Conversation window frmMessage: one per open conversation.
class MessageView : public Window {
 public:
  virtual RichTextBox& txtChat() = 0;
  virtual EarlierTranscript& earlierLines() = 0;
  virtual ComposeBox& txtSend() = 0;
  virtual Button& cmdSend() = 0;
  virtual StatusBar& stat() = 0;
};

class MessageWindowEvents {
 public:
  virtual ~MessageWindowEvents() = default;
  virtual void sendClicked() = 0;
  // Raised by every change of the compose box's text, typed or set.
  virtual void sendBoxChanged() = 0;
  virtual void sendBoxKeyDown(int& keyCode, int shift) = 0;
  // The user closed the window; it is being destroyed and raises nothing more.
  virtual void closed() = 0;
};

// The user's choice not to read someone, offered in the context menus of
// the user list (for the nickname picked) and of a conversation window (for
// its peer).
class IgnoreEvents {
 public:
  enum class Offer { Nothing, Ignore, Unignore };
  virtual ~IgnoreEvents() = default;
  // What the menu offers for `nickname`: nothing for the user's own.
  virtual Offer ignoreOffer(const QString& nickname) const = 0;
  virtual void ignoreChosen(const QString& nickname, bool ignore) = 0;
};

inline constexpr int KeyEnter = 13;

}  // namespace yarnek::ui
