#!/usr/bin/python3
# Validates JSON files against a JSON Schema (draft-07) with Debian's
# python3-jsonschema: validate_json.py SCHEMA FILE...  Prints one line per
# problem and exits 1 when there is any.  Files are read as strict UTF-8 and
# strict JSON (a raw control character inside a string is an error).
import json
import sys

import jsonschema


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft7Validator.check_schema(schema)
    validator = jsonschema.Draft7Validator(schema)
    problems = 0
    for path in sys.argv[2:]:
        try:
            with open(path, encoding="utf-8") as f:
                document = json.loads(f.read())
        except (UnicodeDecodeError, ValueError) as e:
            print(f"{path}: not JSON: {e}")
            problems += 1
            continue
        for error in validator.iter_errors(document):
            print(f"{path}: {'/'.join(map(str, error.absolute_path))}: {error.message}")
            problems += 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
