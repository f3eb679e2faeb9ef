#!/usr/bin/python3
"""Reference detections for Nimbrel's run, written apart from it.

Usage: detect_reference.py VIDEO CASCADE:SCALE:NEIGHBOURS ...
Prints JSON: one list per frame, holding per cascade a list of [x, y, w, h, weight], each
frame made as the run makes it: BGR -> BGRA -> 640 x 480 (INTER_LINEAR) -> grey."""
import json
import sys

import cv2


def main():
    video = sys.argv[1]
    slots = []
    for argument in sys.argv[2:]:
        path, scale, neighbours = argument.rsplit(":", 2)
        classifier = cv2.CascadeClassifier(path)
        if classifier.empty():
            sys.exit("cannot load " + path)
        slots.append((classifier, float(scale), int(neighbours)))

    capture = cv2.VideoCapture(video)
    frames = []
    while True:
        ok, frame = capture.read()
        if not ok or frame is None:
            break
        view = cv2.resize(cv2.cvtColor(frame, cv2.COLOR_BGR2BGRA), (640, 480), interpolation=cv2.INTER_LINEAR)
        grey = cv2.cvtColor(view, cv2.COLOR_BGR2GRAY) if view.shape[2] == 3 else cv2.cvtColor(view, cv2.COLOR_BGRA2GRAY)
        per_slot = []
        for classifier, scale, neighbours in slots:
            rects, _, weights = classifier.detectMultiScale3(
                grey, scaleFactor=scale, minNeighbors=neighbours, flags=0, minSize=(0, 0), maxSize=(0, 0),
                outputRejectLevels=True)
            per_slot.append([[int(r[0]), int(r[1]), int(r[2]), int(r[3]), float(w)]
                             for r, w in zip(rects, weights)])
        frames.append(per_slot)
    json.dump(frames, sys.stdout)


if __name__ == "__main__":
    main()
