#!/usr/bin/env python3
"""Prints "STAGE: TEST: REASON" for each skipped test of a CTest JUnit report
or a GoogleTest XML report. Usage: skip_reasons.py STAGE REPORT"""
import sys
import xml.etree.ElementTree as ET


def reason_in_output(output):
    """A GoogleTest skip's message, or a script's "not run" line, or its last."""
    lines = [line.strip() for line in output.splitlines() if line.strip()]
    for i, line in enumerate(lines):
        if line.endswith(": Skipped") and i + 1 < len(lines):
            return lines[i + 1]
    said = [line for line in lines if "not run" in line]
    return (said or lines or ["no reason given"])[-1]


def skips(report):
    for case in ET.parse(report).getroot().iter("testcase"):
        if case.get("status") == "notrun":  # CTest
            yield case.get("name"), reason_in_output(case.findtext("system-out") or "")
        elif case.get("result") == "skipped":  # GoogleTest
            skipped = case.find("skipped")
            message = skipped.get("message", "") if skipped is not None else ""
            name = f"{case.get('classname')}.{case.get('name')}"
            yield name, (message.splitlines()[1:] or ["no reason given"])[0]


stage, report = sys.argv[1], sys.argv[2]
for name, reason in skips(report):
    print(f"{stage}: {name}: {reason}")
