"""Reads back or places a file on an FTP server with Python's ftplib, so a
test compares bytes without trusting the client under test.

  ftp_check.py get HOST USER PASSWORD NAME OUT
  ftp_check.py put HOST USER PASSWORD LOCAL NAME
"""
import ftplib
import sys


def main():
    verb, host, user, password, a, b = sys.argv[1:7]
    with ftplib.FTP(host, timeout=30) as ftp:
        ftp.login(user, password)
        if verb == "get":
            with open(b, "wb") as f:
                ftp.retrbinary("RETR " + a, f.write)
        else:
            with open(a, "rb") as f:
                ftp.storbinary("STOR " + b, f)


if __name__ == "__main__":
    main()
