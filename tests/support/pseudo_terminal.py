"""Runs a program with its standard error on a pseudo-terminal, as a user's
terminal would have it, and standard output in a pipe."""
import fcntl
import os
import struct
import subprocess
import termios


def run_with_terminal_stderr(command, cwd, columns=None, env=None):
    """Exit code, standard output and standard error (bytes, as written: the
    terminal does not turn line ends into CR LF). columns: the terminal's
    width, when given; env: the program's environment, when given."""
    controller, terminal = os.openpty()
    attributes = termios.tcgetattr(terminal)
    attributes[1] &= ~termios.OPOST
    termios.tcsetattr(terminal, termios.TCSANOW, attributes)
    if columns is not None:
        fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
    child = subprocess.Popen(command, cwd=cwd, stdout=subprocess.PIPE, stderr=terminal, env=env)
    os.close(terminal)
    out = child.stdout.read()
    err = b""
    while True:
        try:
            chunk = os.read(controller, 4096)
        except OSError:  # the terminal is closed once the program ends
            break
        if not chunk:
            break
        err += chunk
    os.close(controller)
    return child.wait(), out, err
