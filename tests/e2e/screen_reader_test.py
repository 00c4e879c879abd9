#!/usr/bin/python3
"""The built player as a screen reader reads it through the accessibility bus
(AT-SPI): every dialog a dialog named by its caption, the video's window a
window named by its title, every control with its name and role, the Cycle
box's state, the slider's value and range, and the focus. Run inside a display and its D-Bus session:
with_display.sh screen_reader_test.py <player> <work dir>"""

import contextlib
import math
import os
import struct
import subprocess
import sys
import time
import wave

import pyatspi

DEADLINE_S = 15
POLL_S = 0.05
TONE_LENGTH_MS = 1500
TONE_RATE_HZ = 22050
ABOUT_CAPTION = "Info about Sonvara"

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("screen_reader: FAILED: " + message, file=sys.stderr)
    return condition


def poll(condition, deadline_s=DEADLINE_S):
    end = time.monotonic() + deadline_s
    while True:
        result = condition()
        if result or time.monotonic() >= end:
            return result
        time.sleep(POLL_S)


def write_tone(path):
    frames = TONE_RATE_HZ * TONE_LENGTH_MS // 1000
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(TONE_RATE_HZ)
        out.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / TONE_RATE_HZ)))
                                 for i in range(frames)))


def application_of(pid):
    for application in pyatspi.Registry.getDesktop(0):
        try:
            if application is not None and application.get_process_id() == pid:
                return application
        except Exception:
            pass
    return None


def window_named(application, name):
    for window in application:
        if window is not None and window.name == name:
            return window
    return None


def controls_of(window):
    """(role, name) of each control, in the window's order."""
    return [(control.getRoleName(), control.name) for control in window]


def control(window, role, name):
    for each in window:
        if each.getRoleName() == role and each.name == name:
            return each
    return None


def has_state(accessible, state):
    return accessible is not None and accessible.getState().contains(state)


def read_main_dialog(application, tone_name):
    dialog = poll(lambda: window_named(application, "Sonvara"))
    if not check(dialog is not None, "no window named Sonvara"):
        return
    check(dialog.getRole() == pyatspi.ROLE_DIALOG, "the main window is a %s, not a dialog" % dialog.getRoleName())
    # The clocks change as it plays: their names are read on their own.
    expected = [
        ("push button", "Play"), ("push button", "Stop"), ("push button", "Replay"), ("check box", "Cycle"),
        ("push button", "Open"), ("push button", "Volume"), ("push button", "Close"), ("slider", "Position"),
        ("label", ""), ("label", "/"), ("label", tone_name),
    ]
    seen = controls_of(dialog)
    check(seen[:len(expected)] == expected, "the dialog's controls read %s" % seen)
    clocks = [name for role, name in seen[len(expected):]]
    check(len(clocks) == 2 and all(len(clock) == 8 and clock[2] == ":" for clock in clocks),
          "the clocks read %s" % clocks)

    check(has_state(control(dialog, "push button", "Play"), pyatspi.STATE_FOCUSED), "Play does not have the focus")

    slider = control(dialog, "slider", "Position")
    if check(slider is not None, "no slider named Position"):
        value = slider.queryValue()
        check(value.minimumValue == 0 and value.maximumValue == TONE_LENGTH_MS,
              "the slider's range is %s..%s" % (value.minimumValue, value.maximumValue))
        # It follows the position once a tick has shown it.
        check(poll(lambda: 0 < slider.queryValue().currentValue <= TONE_LENGTH_MS),
              "the slider's value stays at %s" % slider.queryValue().currentValue)

    cycle = control(dialog, "check box", "Cycle")
    if check(cycle is not None, "no Cycle box"):
        check(has_state(cycle, pyatspi.STATE_CHECKED), "the Cycle box is not checked at start")
        cycle.queryAction().doAction(0)
        check(poll(lambda: not has_state(cycle, pyatspi.STATE_CHECKED)), "the Cycle box stays checked when clicked")


def read_about_box(application, player_window):
    # The system menu's About entry, from the keyboard.
    subprocess.run(["xdotool", "windowactivate", "--sync", player_window, "key", "shift+F10"], check=False)
    subprocess.run(["xdotool", "key", "o"], check=False)
    about = poll(lambda: window_named(application, ABOUT_CAPTION))
    if not check(about is not None, "no window named %s" % ABOUT_CAPTION):
        return
    check(about.getRole() == pyatspi.ROLE_DIALOG, "the About box is a %s, not a dialog" % about.getRoleName())
    roles = [role for role, name in controls_of(about)]
    check("push button" in roles and "label" in roles, "the About box reads %s" % controls_of(about))
    ok = control(about, "push button", "OK")
    check(poll(lambda: has_state(ok, pyatspi.STATE_FOCUSED)), "OK does not have the About box's focus")
    subprocess.run(["xdotool", "key", "Escape"], check=False)
    check(poll(lambda: window_named(application, ABOUT_CAPTION) is None), "the About box stayed")


def write_clip(path):
    subprocess.run(["gst-launch-1.0", "-q", "videotestsrc", "num-buffers=30", "!",
                    "video/x-raw,width=160,height=120,framerate=20/1", "!", "jpegenc", "!", "avimux", "name=mux", "!",
                    "filesink", "location=" + path, "audiotestsrc", "num-buffers=15", "samplesperbuffer=4410", "!",
                    "audio/x-raw,rate=44100,channels=1,format=S16LE", "!", "mux."], check=True)


@contextlib.contextmanager
def player_on_the_bus(program, media, unseen):
    """The player on `media` and its application on the accessibility bus,
    None (with `unseen` as the failure) when it never arrives; ended afterwards."""
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", SONVARA_AUDIO_SINK="fakesink sync=true")
    player = subprocess.Popen([program, media], env=environment)
    try:
        application = poll(lambda: application_of(player.pid))
        yield player, application if check(application is not None, unseen) else None
    finally:
        player.terminate()
        player.wait(timeout=DEADLINE_S)


def read_video_window(program, work):
    clip = os.path.join(work, "clip.avi")
    write_clip(clip)
    unseen = "the player of a video never reached the accessibility bus"
    with player_on_the_bus(program, clip, unseen) as (_, application):
        if application is None:
            return
        video = poll(lambda: window_named(application, "clip.avi"))
        if check(video is not None, "no window named clip.avi"):
            check(video.getRole() == pyatspi.ROLE_FRAME,
                  "the video's window is a %s, not a window" % video.getRoleName())
        dialog = window_named(application, "Sonvara")
        check(dialog is not None and dialog.getRole() == pyatspi.ROLE_DIALOG,
              "beside the video, the player is no dialog named Sonvara")


def main():
    program, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    tone = os.path.join(work, "tone.wav")
    write_tone(tone)
    with player_on_the_bus(program, tone, "the player never reached the accessibility bus") as (player, application):
        if application is not None:
            read_main_dialog(application, "tone.wav")
            window = poll(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(player.pid),
                                                  "--name", "^Sonvara$"], capture_output=True, text=True)
                          .stdout.split())
            if check(bool(window), "no X window titled Sonvara"):
                read_about_box(application, window[0])
    read_video_window(program, work)
    if failures:
        sys.exit(1)
    print("screen_reader: the player reads as it should")


main()
