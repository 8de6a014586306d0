"""Writes the payload test's resources into the given folder: a filled
branding block, and the files that the product archive is packed from."""
import os
import sys

folder = sys.argv[1]
# The file (43 bytes) at offset 19 after the marker and its length, the rest
# of the block '+' characters as in an unfilled block.
BRANDING_FILE = b"K\r\nPN=Relay Suite\r\nEX=Relay.exe\r\nSN=Relay\r\n"
with open(os.path.join(folder, "branded.block"), "wb") as f:
    block = b"K.K.MW3RAS.K.K." + len(BRANDING_FILE).to_bytes(4, "little") + BRANDING_FILE
    f.write(block + b"+" * (8192 - len(block)))
with open(os.path.join(folder, "MailWarden.exe"), "wb") as f:
    f.write(b"MZ server " * 10000)
with open(os.path.join(folder, "readme.txt"), "wb") as f:
    f.write(b"Read me.\r\n" * 300)
