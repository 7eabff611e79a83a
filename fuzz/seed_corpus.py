#!/usr/bin/env python3
"""Writes the hand-made seeds of fuzz_client and fuzz_login_file into
fuzz/corpus/client/ and fuzz/corpus/login_file/ (files of the same name are
replaced; inputs the fuzzer found and that were kept stay as they are).

The client's input format is described at the top of fuzz_client.cpp."""

import pathlib

HERE = pathlib.Path(__file__).resolve().parent
SEP = "\u00a5\u20ac"

# Actions of fuzz_client.cpp, in its order; OTHER_CLICK's argument: 0 closes
# the room list, 1 the room chat window, 2 About, 3 Connect to Yarnek, 4 closes
# the login window (the program ends).
(CUT, QUIET, DCLICK_ROOM, DCLICK_USER, SAY_ROOM, SAY_PRIVATE, TYPE_PRIVATE, TYPING_TICK,
 CLOSE_PRIVATE, CHANGE_ROOMS, LOGOUT, OTHER_CLICK, CREATE_ROOM, DROP, LOGIN_AGAIN, ACCEPT) = range(16)
LATER = 0x80  # the arrival before the marker and the action wait for the next event pump:
#               act(CUT) first to deliver that arrival at once


def packet(*fields):
    return "CHT" + SEP + "30" + SEP + "".join(f + SEP for f in fields)


def room_list(rooms):
    return packet("8B", "1", "00", rooms)


def user_list(users):
    return packet("1F", "1", "11", "1", users)


def room_message(sender, text, room):
    return packet("K9", "99", "23", "02", sender, "05", text, room)


def user_joined(nick, room):
    return packet("9D", "1", "15", "1", nick, room)


def leave_room(nick, room):
    return packet("*JN/E", "888", "174", "49", "19", nick, "392", room)


def private_message(sender, text):
    return packet("*\u00ae", "832", "91", "81", sender, "18", "me", text)


def typing(sender):
    return packet("m/\u00b0", "983", "48", "63", sender, "me")


def probe():
    return packet("\u00e1", "0", "84")


def data(text):
    """Server text as input bytes: Windows-1252, FF doubled."""
    return text.encode("cp1252").replace(b"\xff", b"\xff\xff")


def act(action, *args, later=False):
    return bytes([0xFF, action | (LATER if later else 0), *args])


def text_arg(text, foreign=False):
    raw = text.encode("cp1252")
    assert len(raw) < 32
    return bytes([len(raw) | (0x80 if foreign else 0)]) + raw


def cut_every(text, step):
    """The text as arrivals of `step` bytes each."""
    raw = data(text)
    return act(CUT).join(raw[i:i + step] for i in range(0, len(raw), step))


JOIN = data(room_list("Lobby (3)/Music (1)/")) + act(DCLICK_ROOM, 1)
IN_ROOM = JOIN + data(user_list("ann/bob/me/"))

CLIENT = {
    "room_list": data(room_list("Lobby (3)/Music (1)/")),
    "room_list_empty_and_short": data(room_list("")) + act(CUT) + data(packet("8B", "1", "00")) + act(QUIET),
    "join_and_chat": IN_ROOM + data(room_message("ann", "hello", "Lobby") + user_joined("cy", "Lobby")
                                    + leave_room("bob", "Lobby")),
    "own_echo_and_other_room": IN_ROOM + data(room_message("ME", "echo", "Lobby") + room_message("ann", "x", "Music")),
    "say_in_room": IN_ROOM + act(SAY_ROOM, 0) + text_arg("hi all") + act(SAY_ROOM, 1) + text_arg("caf\u00e9", True),
    "say_separator_refused": IN_ROOM + act(SAY_ROOM, 0) + text_arg("a" + SEP + "b"),
    "probe": data(probe()),
    "probes_joined": data(probe() * 3),
    "probe_cut_everywhere": cut_every(probe() + probe(), 1) + act(QUIET),
    "probe_without_final_separator": data(probe()[:-2]) + act(QUIET),
    "probe_then_arrival_during_reply": data(room_list("Late (1)/")) + act(CUT, later=True) + data(probe()),
    "private_conversation": data(private_message("Ann", "psst") + typing("ann"))
                            + act(TYPE_PRIVATE, 0) + text_arg("hey") + act(TYPING_TICK, 0)
                            + act(SAY_PRIVATE, 0, 0) + text_arg("hey there"),
    "private_close_and_reopen": data(private_message("ann", "one")) + act(CLOSE_PRIVATE, 0)
                                + data(typing("ann") + private_message("ANN", "two")),
    "private_close_during_send": data(private_message("ann", "one")) + act(CUT) + act(CLOSE_PRIVATE, 0, later=True)
                                 + act(SAY_PRIVATE, 0, 1) + text_arg("bye"),
    "private_from_user_list": IN_ROOM + act(DCLICK_USER, 1) + act(SAY_PRIVATE, 0, 0) + text_arg("hi ann"),
    "many_peers": b"".join(data(private_message("p%d" % i, "m")) for i in range(40)),
    "change_rooms": IN_ROOM + act(CHANGE_ROOMS) + data(room_list("Other (1)/")) + act(DCLICK_ROOM, 1),
    "change_rooms_list_arrives_during_leave": IN_ROOM + act(CUT) + data(room_list("New (2)/")) + act(CUT, later=True)
                                              + act(CHANGE_ROOMS),
    "logout_and_login_again": IN_ROOM + act(LOGOUT) + act(LOGIN_AGAIN, 0x80 | 2) + JOIN,
    "login_again_not_accepted": IN_ROOM + act(LOGIN_AGAIN, 0) + data(probe()) + act(ACCEPT) + data(probe()),
    "login_refused_nickname": act(LOGIN_AGAIN, 0x80 | 4) + data(probe()),
    "drop_connection": IN_ROOM + act(DROP) + act(SAY_ROOM, 0) + text_arg("anyone?") + act(LOGIN_AGAIN, 0x80),
    "drop_during_send": IN_ROOM + act(CUT) + act(DROP, later=True) + act(SAY_ROOM, 1) + text_arg("x"),
    "drop_inside_probe_reply": act(DROP, later=True) + data(probe()) + act(CUT) + data(probe()) + act(QUIET),
    "create_room": data(room_list("A (1)/")) + act(CREATE_ROOM) + text_arg("Mine")
                   + act(CREATE_ROOM) + text_arg("x" + SEP),
    "close_rooms_then_join": data(room_list("A (1)/")) + act(OTHER_CLICK, 0) + act(DCLICK_ROOM, 1),
    "rooms_closed_during_join": data(room_list("A (1)/")) + act(CUT) + act(OTHER_CLICK, 0, later=True) + act(DCLICK_ROOM, 1),
    "close_chat_window": IN_ROOM + act(OTHER_CLICK, 1) + data(room_message("ann", "late", "Lobby")),
    "extra_fields_in_message": IN_ROOM + data(room_message("ann", "a" + SEP + "b", "Lobby") + probe()),
    "unknown_and_case_keys": data(packet("k9", "99", "23") + packet("8b", "1", "00", "x/") + "garbage" + SEP),
    "stream_cut_in_threes": cut_every(room_list("L (1)/") + private_message("ann", "hi") + probe()
                                      + typing("ann"), 3) + act(QUIET),
    "split_separator": data(room_list("L (1)/"))[:-1] + act(CUT) + data(room_list("L (1)/"))[-1:] + data(probe()),
    "about_box_while_packets_arrive": IN_ROOM + act(CUT) + data(room_message("ann", "during", "Lobby"))
                                      + act(CUT, later=True) + act(OTHER_CLICK, 2),
    "connect_to_yarnek_and_login": act(OTHER_CLICK, 3) + act(LOGIN_AGAIN, 0x80) + data(probe()),
    "program_ends": IN_ROOM + act(OTHER_CLICK, 4) + data(probe()),
    "markup_in_text": IN_ROOM + data(room_message("<b>ann</b>", "<i>x</i> &amp; \u00ff", "Lobby")),
    "short_packets": data(packet("K9", "99", "23", "02", "ann") + packet("*\u00ae", "832", "91") + packet("1F", "1"))
                     + act(QUIET),
}

LOGIN_FILE = {
    # Control byte: bits 0-6 where the values are cut; bit 7 they keep line ends.
    "usual": b"\x40Nick=Bob\r\nServ=10.0.0.1\r\n",
    "reversed_order": b"\x40Serv=h\r\nNick=Bob\r\n",
    "quoted_comma": b"\x20\"Nick=Bob,Jr\"\r\nServ=h\r\n",
    "quoted_trailing_space": b"\x20\"Nick=Bob \"\r\n\"Serv=h \"\r\n",
    "old_style_comma": b"\x30Nick=Bob,Jr\r\nServ=h\r\n",
    "inner_prefix": b"\x30Nick=aNick=b\r\nServ=Serv=x\r\n",
    "nickname_item": b"\x10Nickname=Ann,Server=x\r\n",
    "lower_case_ignored": b"\x10nick=x\r\nServ=h\r\n",
    "only_nick": b"\x7fNick=\r\n",
    "lone_line_ends": b"\xc0Nick=a\rServ=b\nNick=c",
    "unterminated_quote": b"\x20\"Nick=a, b\r\nServ=c",
    "quote_inside_plain": b"\x20Nick=a\"b\"c\r\nServ=\"q\" tail,Nick=z\r\n",
    "quote_and_comma": b"\x40Nick=say \"hi\", Bob\r\nServ=h\r\n",
    "spaces": b"\x40   Nick=  x  ,  Serv=y   \r\n",
    "windows_1252": b"\x40Nick=Jos\xe9 \x80\xa5\r\nServ=\x81\x8d\x8f\x90\x9d\r\n",
    "nul_and_empty": b"\x00\x00\r\n,,\r\n",
}


def write(folder, seeds):
    folder.mkdir(parents=True, exist_ok=True)
    for name, content in seeds.items():
        (folder / name).write_bytes(content)


if __name__ == "__main__":
    write(HERE / "corpus" / "client", CLIENT)
    write(HERE / "corpus" / "login_file", LOGIN_FILE)
