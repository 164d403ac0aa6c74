#!/usr/bin/python3
# Reads a study page (orvtamo-report --page), or the DOM a browser made of
# one, with Debian's python3-html5lib as a browser parses HTML5, and prints
# what the tests check as one JSON object:
#   errors     the HTML5 parse errors, and every way the page could fetch
#              something (an element or attribute that loads, a style that
#              imports or names a font or picture, a policy that allows
#              anything, a style sheet its hash does not allow), an id given
#              twice or a reference to none
#   title, period, report (the <pre> block's text as a reader sees it),
#   calendar_squares (the calendar's squares of a day: its 13 x 13 squares
#   above the legend's row), calendar_rows, calendar_columns,
#   charts (the charts' SVG pictures), chart_titles (the charts' titles
#   found in their texts)
#   sets, questions  the cells of each row of the sets' table and of the
#              weak questions' (null without the section)
#   texts      the page's text outside the pictures, for the tests that look
#              for a name shown as text
#   markup     the names of the elements outside the pictures
# check_page.py FILE...   (one object per file, in a JSON object keyed by FILE)
import base64
import hashlib
import json
import multiprocessing
import re
import sys

import html5lib

SVG = "{http://www.w3.org/2000/svg}"
HTML = "{http://www.w3.org/1999/xhtml}"
# The calendar's square of a day (charts/calendar_view.cpp).
SQUARE_SIDE = "13"
# Elements that fetch, or that make a page act.
LOADING = {"script", "img", "link", "iframe", "frame", "object", "embed", "video", "audio",
           "source", "track", "picture", "base", "form", "input", "image", "use", "feImage",
           "foreignObject"}
LOADING_ATTRIBUTES = {"src", "srcset", "data", "poster", "background", "action", "formaction",
                      "ping", "manifest"}
# The one link the page has: the clipboard text's link line, which a reader
# may follow but which the page never loads.
LINK_LINE_HREF = "https://orvalis.example/"


def local(tag):
    return tag.split("}", 1)[-1] if isinstance(tag, str) else ""


def text_of(element):
    return "".join(element.itertext())


def check_style(style, policy, errors):
    lowered = style.lower()
    for word in ("@import", "@font-face", "url(", "image-set(", "src("):
        if word in lowered:
            errors.append(f"the style sheet has {word}")
    digest = base64.b64encode(hashlib.sha256(style.encode("utf-8")).digest()).decode()
    if f"'sha256-{digest}'" not in policy:
        errors.append(f"the policy does not allow the style sheet (sha256-{digest}): {policy}")


def check_policy(policy, errors):
    directives = {}
    for part in policy.split(";"):
        words = part.split()
        if words:
            directives[words[0]] = words[1:]
    if directives.get("default-src") != ["'none'"]:
        errors.append(f"default-src is not 'none': {policy}")
    for name, values in directives.items():
        if name == "default-src":
            continue
        for value in values:
            if value not in ("'none'",) and not re.fullmatch(r"'sha256-[A-Za-z0-9+/=]+'", value):
                errors.append(f"{name} allows {value}")


def check(path):
    with open(path, "rb") as f:
        source = f.read()
    parser = html5lib.HTMLParser(strict=False, namespaceHTMLElements=True)
    document = parser.parse(source)
    errors = [f"line {pos[0]}: {code} {data}" for pos, code, data in parser.errors]
    if not source.lstrip().lower().startswith(b"<!doctype html>"):
        errors.append("no <!DOCTYPE html>")

    policies = [m.get("content", "") for m in document.iter(HTML + "meta")
                if m.get("http-equiv", "").lower() == "content-security-policy"]
    if len(policies) != 1:
        errors.append(f"{len(policies)} Content-Security-Policy meta elements")
    policy = policies[0] if policies else ""
    check_policy(policy, errors)
    styles = list(document.iter(HTML + "style"))
    if len(styles) != 1:
        errors.append(f"{len(styles)} style elements")
    for style in styles:
        check_style(style.text or "", policy, errors)

    links = []
    for element in document.iter():
        name = local(element.tag)
        if name in LOADING:
            errors.append(f"a <{name}> element")
        for attribute, value in element.attrib.items():
            attribute = local(attribute)
            if attribute in LOADING_ATTRIBUTES:
                errors.append(f"<{name} {attribute}=\"{value}\">")
            if attribute == "style":
                errors.append(f"<{name} style=...>: the policy forbids it")
            if attribute.startswith("on"):
                errors.append(f"<{name} {attribute}=...>")
            if attribute == "href":
                links.append(value)
                if not value.startswith("#") and value != LINK_LINE_HREF:
                    errors.append(f"<{name} href=\"{value}\">")
            if "url(" in value and not re.fullmatch(r"url\(#[^)]*\)", value.strip()):
                errors.append(f"<{name} {attribute}=\"{value}\">")

    # Two pictures in one page: their ids must not meet, and every
    # reference must find its own.
    ids = [e.get("id") for e in document.iter() if e.get("id") is not None]
    for duplicate in sorted({i for i in ids if ids.count(i) > 1}):
        errors.append(f"the id {duplicate} is given twice")
    for element in document.iter():
        for value in element.attrib.values():
            for target in re.findall(r"url\(#([^)]*)\)", value):
                if target not in ids:
                    errors.append(f"url(#{target}) names no element")

    def section(key):
        for s in document.iter(HTML + "section"):
            if s.get("id") == key:
                return s
        return None

    result = {"errors": errors, "links": links}
    title = document.find(f".//{HTML}title")
    result["title"] = text_of(title) if title is not None else None
    period = [p for p in document.iter(HTML + "p") if p.get("class") == "period"]
    result["period"] = text_of(period[0]) if period else None
    report = section("report")
    pres = list(report.iter(HTML + "pre")) if report is not None else []
    result["report"] = text_of(pres[0]) if len(pres) == 1 else None

    calendar = section("calendar")
    squares = []
    if calendar is not None:
        for svg in calendar.iter(SVG + "svg"):
            for rect in svg.iter(SVG + "rect"):
                if rect.get("width") == SQUARE_SIDE and rect.get("height") == SQUARE_SIDE:
                    squares.append((float(rect.get("x")), float(rect.get("y"))))
    # The legend's shades are the last row of squares, below the grid.
    legend_y = max((y for _, y in squares), default=None)
    days = [(x, y) for x, y in squares if y != legend_y]
    result["calendar_squares"] = len(days)
    result["calendar_distinct"] = len(set(days))
    result["calendar_rows"] = len({y for _, y in days})
    result["calendar_columns"] = len({x for x, _ in days})

    charts = section("charts")
    chart_svgs = list(charts.iter(SVG + "svg")) if charts is not None else []
    result["charts"] = len(chart_svgs)
    chart_text = "".join(text_of(t) for s in chart_svgs for t in s.iter(SVG + "text"))
    result["chart_titles"] = [title for title in ("学習時間", "正答率 90 %以下の問題数", "記憶レベル")
                              if title in chart_text]

    # The sets' table: a row of cell texts per set, or None without the
    # section.
    sets = section("sets")
    if sets is None:
        result["sets"] = None
    else:
        result["sets"] = [[text_of(cell) for cell in row.iter(HTML + "td")]
                          for row in sets.iter(HTML + "tr") if row.find(HTML + "td") is not None]

    questions = section("questions")
    if questions is None:
        result["questions"] = None
    else:
        result["questions"] = [[text_of(cell) for cell in row.iter(HTML + "td")]
                               for row in questions.iter(HTML + "tr")
                               if row.find(HTML + "td") is not None]

    texts, markup = [], set()

    def walk(element):
        if element.tag == SVG + "svg":
            return
        markup.add(local(element.tag))
        if element.text:
            texts.append(element.text)
        for child in element:
            walk(child)
            if child.tail:
                texts.append(child.tail)

    walk(document)
    result["texts"] = "".join(texts)
    result["markup"] = sorted(markup)
    return result


def main():
    paths = sys.argv[1:]
    # The pages read side by side: the parser is slow on their pictures.
    with multiprocessing.Pool(max(1, min(4, len(paths)))) as pool:
        results = pool.map(check, paths)
    json.dump(dict(zip(paths, results)), sys.stdout, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
