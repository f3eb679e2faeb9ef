#!/usr/bin/python3
"""Reference watershed segmentation, written apart from the C++ one so that the two check
each other. Usage: segment_reference.py (INPUT OUTPUT BINARY BINARY_SET_TO PEAKS PEAKS_SET_TO)...

Reads each INPUT unchanged, makes it 8-bit blue-green-red, segments it with its four values and
writes OUTPUT (PNG)."""
import sys

import cv2
import numpy as np


def eight_bit_bgr(image):
    if image.dtype == np.uint16:
        image = np.clip(np.round(image / 256.0), 0, 255).astype(np.uint8)
    if image.ndim == 2:
        return cv2.cvtColor(image, cv2.COLOR_GRAY2BGR)
    if image.shape[2] == 4:
        return cv2.cvtColor(image, cv2.COLOR_BGRA2BGR)
    return image


def crt_rand(seed):
    state = seed
    while True:
        state = (state * 214013 + 2531011) & 0xFFFFFFFF
        yield (state >> 16) & 0x7FFF


def segment(image, binary, binary_set_to, peaks, peaks_set_to):
    image = eight_bit_bgr(image)
    kernel = np.array([[1, 1, 1], [1, -8, 1], [1, 1, 1]], dtype=np.float32)
    laplacian = cv2.filter2D(image, cv2.CV_32F, kernel, anchor=(-1, -1), delta=0,
                             borderType=cv2.BORDER_DEFAULT)
    sharpened = np.float32(image) - laplacian
    sharpened = np.clip(np.round(sharpened), 0, 255).astype(np.uint8)

    grey = cv2.cvtColor(sharpened, cv2.COLOR_BGR2GRAY)
    _, mask = cv2.threshold(grey, binary, binary_set_to, cv2.THRESH_OTSU)

    distance = cv2.distanceTransform(mask, cv2.DIST_L2, 3)
    distance = cv2.normalize(distance, None, 0, 1.0, cv2.NORM_MINMAX)
    _, distance = cv2.threshold(distance, peaks, peaks_set_to, cv2.THRESH_BINARY)
    distance = cv2.dilate(distance, np.ones((3, 3), dtype=np.uint8))

    peaks8 = np.clip(np.round(distance), 0, 255).astype(np.uint8)
    contours, _ = cv2.findContours(peaks8, cv2.RETR_EXTERNAL, cv2.CHAIN_APPROX_SIMPLE)

    markers = np.zeros(distance.shape, dtype=np.int32)
    for i in range(len(contours)):
        cv2.drawContours(markers, contours, i, i + 1, -1)
    cv2.circle(markers, (5, 5), 3, 255, -1)
    cv2.watershed(sharpened, markers)

    numbers = crt_rand(1234567)
    colours = np.zeros((len(contours), 3), dtype=np.uint8)
    for i in range(len(contours)):
        colours[i] = [next(numbers) % 256 for _ in range(3)]

    output = np.zeros(markers.shape + (3,), dtype=np.uint8)
    inside = (markers >= 1) & (markers <= len(contours))
    output[inside] = colours[markers[inside] - 1]
    return output


def main():
    arguments = sys.argv[1:]
    if not arguments or len(arguments) % 6:
        sys.exit(__doc__)
    for i in range(0, len(arguments), 6):
        source, target = arguments[i], arguments[i + 1]
        values = [float(v) for v in arguments[i + 2:i + 6]]
        image = cv2.imread(source, cv2.IMREAD_UNCHANGED)
        if image is None:
            sys.exit("cannot read " + source)
        if not cv2.imwrite(target, segment(image, *values)):
            sys.exit("cannot write " + target)


if __name__ == "__main__":
    main()
