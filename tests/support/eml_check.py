#!/usr/bin/python3
"""Reads a saved .eml as a mail reader would and prints what it shows as JSON:
decoded subject, sender name and address, To and Cc addresses, the text body
and every attachment (name, disposition, type, bytes in base64)."""
import base64
import email
import email.policy
import email.utils
import json
import sys


def main(path):
    with open(path, "rb") as source:
        message = email.message_from_binary_file(source, policy=email.policy.default)
    sender_name, sender_address = email.utils.parseaddr(str(message["From"]))
    body = message.get_body(preferencelist=("plain", "html"))
    attachments = []
    for part in message.iter_attachments():
        attachments.append({
            "name": part.get_filename() or "",
            "disposition": part.get_content_disposition() or "",
            "type": part.get_content_type(),
            "bytes": base64.b64encode(part.get_payload(decode=True) or b"").decode("ascii"),
        })
    shown = {
        "subject": str(message["Subject"] or ""),
        "fromName": sender_name,
        "fromAddress": sender_address,
        "to": [address for _, address in email.utils.getaddresses(message.get_all("To", []))],
        "cc": [address for _, address in email.utils.getaddresses(message.get_all("Cc", []))],
        "bodyType": body.get_content_type() if body else "",
        "bodyCharset": body.get_content_charset() if body else "",
        "body": body.get_content() if body else "",
        "attachments": attachments,
        "defects": [type(defect).__name__ for part in message.walk() for defect in part.defects],
    }
    json.dump(shown, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
