#!/usr/bin/python3
"""A film whose every ball position is known, written frame by frame through ffmpeg.

Frame n (0-based) shows a red disc of radius RADIUS centred at (START_X + n * STEP, START_Y) on a
dark ground; the film is an MJPEG AVI, 640 x 480 at 10 frames a second unless asked otherwise, with
a tone as its sound when asked. The same film as writeMovingBallVideo in videofixture.h.

Usage: ball_film.py OUT.avi [frames [fps [width height]]]
"""
import math
import subprocess
import sys
from fractions import Fraction

WIDTH, HEIGHT, FPS = 640, 480, 10
START_X, START_Y, STEP, RADIUS = 80, 240, 10, 15
GROUND = bytes((40, 40, 40))
BALL = bytes((220, 30, 30))


def centre(n):
    return START_X + n * STEP, START_Y


def frame(n, width=WIDTH, height=HEIGHT):
    pixels = bytearray(GROUND * (width * height))
    cx, cy = centre(n)
    for dy in range(-RADIUS, RADIUS + 1):
        half = int(math.sqrt(RADIUS * RADIUS - dy * dy))
        left, right = max(0, cx - half), min(width - 1, cx + half)
        row = (cy + dy) * width
        pixels[3 * (row + left):3 * (row + right + 1)] = BALL * (right - left + 1)
    return bytes(pixels)


def write(path, frames=40, fps=FPS, sound=False, width=WIDTH, height=HEIGHT):
    """Writes the film at `fps` frames a second (a number or a fraction such as "30000/1001"),
    `width` x `height` pixels, with a steady tone as its sound track when `sound`; raises when
    ffmpeg fails."""
    tone = ["-f", "lavfi", "-i", "sine=frequency=440:duration=%g" % (frames / float(Fraction(str(fps))))] \
        if sound else []
    ffmpeg = subprocess.Popen(
        ["/usr/bin/ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
         "-s", "%dx%d" % (width, height), "-r", str(fps), "-i", "-"] + tone
        + ["-c:v", "mjpeg", "-q:v", "3", "-pix_fmt", "yuvj420p"]
        + (["-c:a", "pcm_s16le", "-shortest"] if sound else []) + [path], stdin=subprocess.PIPE)
    for n in range(frames):
        ffmpeg.stdin.write(frame(n, width, height))
    ffmpeg.stdin.close()
    if ffmpeg.wait(60) != 0:
        raise RuntimeError("ffmpeg could not write %s" % path)


if __name__ == "__main__":
    write(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 40, sys.argv[3] if len(sys.argv) > 3 else FPS,
          width=int(sys.argv[4]) if len(sys.argv) > 5 else WIDTH, height=int(sys.argv[5]) if len(sys.argv) > 5 else HEIGHT)
