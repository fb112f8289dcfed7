#!/usr/bin/env python3
"""Writes the developer tools' templates into assets/Templates (run from the repository root)."""
import json

def rect(**kw):
    t = {"type": "RectTransform"}
    t.update(kw)
    return t

def stretch(left=0, right=0, top=0, bottom=0):
    return rect(anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[-(left + right), -(top + bottom)],
                anchoredPosition=[(left - right) / 2, (bottom - top) / 2])

def image(color, sprite=None, raycast=False, sliced=False):
    p = {"color": color, "raycastTarget": raycast}
    if sprite:
        p["sprite"] = sprite
    if sliced:
        p["type"] = "Sliced"
    return {"type": "Image", "properties": p}

def text(value, size, color="Text", align="Center", font="DejaVuSans", rich=False):
    p = {"text": value, "font": font, "fontSize": size, "alignment": align, "color": color, "raycastTarget": False}
    if rich:
        p["richText"] = True
    return {"type": "Text", "properties": p}

def shadow(alpha=0.3, dy=-2):
    return {"type": "Shadow", "properties": {"effectColor": "Black@%g" % alpha, "effectDistance": [0, dy]}}

BUTTON_COLORS = {"normalColor": [1, 1, 1, 1], "highlightedColor": [1, 1, 1, 1], "pressedColor": [0.82, 0.82, 0.86, 1],
                 "selectedColor": [1, 1, 1, 1], "disabledColor": [0.5, 0.52, 0.6, 0.9], "fadeDuration": 0.08}

def button(target=""):
    return {"type": "Button", "properties": {"targetGraphic": {"$ref": target, "component": "Image"},
                                             "colors": BUTTON_COLORS}}

def ref(path, component=None):
    r = {"$ref": path}
    if component:
        r["component"] = component
    return r

def overlay_canvas(order, reference):
    return [{"type": "Canvas", "properties": {"renderMode": "ScreenSpaceOverlay", "sortingOrder": order}},
            {"type": "CanvasScaler", "properties": {"uiScaleMode": "ScaleWithScreenSize",
                                                    "referenceResolution": reference, "screenMatchMode": "Expand"}},
            {"type": "GraphicRaycaster"}]

def close_button(name, x, y):
    return {"include": "KitCloseButton", "name": name,
            "transform": {"anchorMin": [1, 1], "anchorMax": [1, 1], "anchoredPosition": [x, y]}}

# Above the game and its popups, below full-screen ads and the screen lock (30000).
PAD_ORDER = 20000
HOTKEY_ORDER = 20010

hot_key_view = {
    "name": "HotKeyView",
    "transform": rect(),
    "components": overlay_canvas(HOTKEY_ORDER, [720, 1280]) + [
        {"type": "CanvasGroup", "properties": {"alpha": 0}},
        {"type": "HotKeyView", "properties": {
            "canvasGroup": ref("", "CanvasGroup"), "curtain": ref("Curtain"),
            "globalHotkeyText": ref("Curtain/Panel/GlobalText", "Text"),
            "localHotkeyText": ref("Curtain/Panel/LocalText", "Text"),
            "clickArea": ref("Curtain", "Button"), "closeButton": ref("Curtain/Panel/CloseButton", "Button")}}],
    "children": [{
        "name": "Curtain", "transform": stretch(),
        "components": [image("Black@0.7", raycast=True), button("Curtain")],
        "children": [{
            "name": "Panel", "transform": stretch(36, 36, 150, 150),
            "components": [image("Panel", "Kit/Panel", sliced=True), shadow(0.45, -10)],
            "children": [
                {"name": "Title", "transform": rect(anchorMin=[0, 1], anchorMax=[1, 1], sizeDelta=[-160, 72],
                                                    anchoredPosition=[0, -64]),
                 "components": [text("Hot keys", 40, font="Comfortaa-Bold"), shadow()]},
                close_button("CloseButton", -56, -56),
                {"name": "GlobalText", "transform": rect(anchorMin=[0, 0.5], anchorMax=[1, 1], sizeDelta=[-72, -140],
                                                         anchoredPosition=[0, -70]),
                 "components": [text("", 26, align="UpperLeft", rich=True)]},
                {"name": "Divider", "transform": rect(anchorMin=[0, 0.5], anchorMax=[1, 0.5], sizeDelta=[-72, 3]),
                 "components": [image("Caption@0.35")]},
                {"name": "LocalText", "transform": rect(anchorMin=[0, 0], anchorMax=[1, 0.5], sizeDelta=[-72, -48],
                                                        anchoredPosition=[0, 0]),
                 "components": [text("", 26, align="UpperLeft", rich=True)]},
                {"name": "Hint", "transform": rect(anchorMin=[0, 0], anchorMax=[1, 0], sizeDelta=[-72, 48],
                                                   anchoredPosition=[0, 44]),
                 "components": [text("Tap anywhere to close", 24)]},
            ]}]}],
}

pad = {
    "name": "CheatPadObject",
    "transform": {},
    "components": [
        {"type": "CheatPadObject", "properties": {
            "canvas": ref("Canvas"), "toggleGroup": ref("Canvas/Panel/Tabs", "ToggleGroup"),
            "viewParent": ref("Canvas/Panel/Views", "RectTransform"),
            "canvasScaler": ref("Canvas", "CanvasScaler"),
            "closeButton": ref("Canvas/Panel/Header/CloseButton", "Button")}},
        {"type": "MultiTouchGestureDetector", "properties": {"gestureSecond": 0.5, "gestureTouchCount": 2}},
        {"type": "RightClickGestureDetector", "properties": {"gestureSecond": 0.5}},
        {"type": "PreserveSceneObject"}],
    "children": [{
        "name": "Canvas", "transform": rect(),
        "components": overlay_canvas(PAD_ORDER, [720, 720]),
        "children": [
            {"name": "Curtain", "transform": stretch(), "components": [image("Black@0.6", raycast=True)]},
            {"name": "Panel", "transform": stretch(24, 24, 72, 48),
             "components": [image("Panel", "Kit/Panel", raycast=True, sliced=True), shadow(0.45, -10)],
             "children": [
                 {"name": "Header", "transform": rect(anchorMin=[0, 1], anchorMax=[1, 1], sizeDelta=[0, 112],
                                                      anchoredPosition=[0, -56]),
                  "children": [
                      {"name": "Title", "transform": rect(anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[-200, 0]),
                       "components": [text("Developer tools", 38, font="Comfortaa-Bold"), shadow()]},
                      close_button("CloseButton", -60, -56)]},
                 {"name": "Tabs", "transform": rect(anchorMin=[0, 1], anchorMax=[1, 1], sizeDelta=[-48, 84],
                                                    anchoredPosition=[0, -164]),
                  "components": [{"type": "ToggleGroup", "properties": {"allowSwitchOff": False}},
                                 {"type": "HorizontalLayoutGroup", "properties": {
                                     "spacing": 12, "childControlWidth": True, "childControlHeight": True,
                                     "childForceExpandWidth": True, "childForceExpandHeight": True}}]},
                 {"name": "Views", "transform": stretch(24, 24, 228, 24),
                  "components": [image("Sunken", "Kit/Sunken", sliced=True)]},
             ]}]}],
}

tab = {
    "name": "CheatPadTabView",
    "transform": rect(sizeDelta=[200, 84]),
    "components": [
        {"type": "KVRecycler"},
        image("Sunken", "Kit/Pill", raycast=True, sliced=True),
        {"type": "Toggle", "properties": {"isOn": False, "graphic": ref("On", "Image"), "toggleTransition": "None",
                                          "targetGraphic": ref("", "Image")}},
        {"type": "ToggleActivator"},
        {"type": "CheatPadTabView", "properties": {"titleText": ref("Title", "Text"),
                                                   "toggleActivator": ref("", "ToggleActivator"),
                                                   "toggle": ref("", "Toggle")}}],
    "children": [
        # The chosen tab is underlined in teal.
        {"name": "On", "transform": rect(anchorMin=[0, 0], anchorMax=[1, 0], sizeDelta=[-48, 6],
                                         anchoredPosition=[0, 8]),
         "components": [image("Teal", "Kit/Pill", sliced=True)]},
        {"name": "Title", "transform": stretch(12, 12, 0, 4),
         "components": [text("Tab", 28, font="Comfortaa-Bold"), shadow()]}],
}

cheat_button = {
    "name": "CheatPadButton",
    "transform": rect(sizeDelta=[560, 96]),
    "components": [
        {"type": "KVRecycler"},
        image("Text", "Kit/ButtonDark", raycast=True, sliced=True),
        button(),
        {"type": "LayoutElement", "properties": {"preferredHeight": 96, "minHeight": 96}},
        {"type": "CheatPadButton", "properties": {"button": ref("", "Button"), "buttonName": ref("Label", "Text")}}],
    "children": [{"name": "Label", "transform": stretch(24, 24, 6, 14),
                  "components": [text("Cheat", 30, font="Comfortaa-Bold"), shadow()]}],
}

cheat_view = {
    "name": "CheatView",
    "transform": stretch(),
    "components": [{"type": "KVRecycler"},
                   {"type": "CheatView", "properties": {"cheatParent": ref("Content"), "emptyNote": ref("Empty")}}],
    "children": [
        {"name": "Content", "transform": stretch(24, 24, 24, 24),
         "components": [{"type": "VerticalLayoutGroup", "properties": {
             "spacing": 16, "childAlignment": "UpperCenter", "childControlWidth": True, "childControlHeight": False,
             "childForceExpandWidth": True, "childForceExpandHeight": False}}]},
        {"name": "Empty", "transform": rect(sizeDelta=[560, 120]),
         "components": [text("The pages and popups on screen\ndeclare no cheats.", 28, color="Caption")]}],
}

# The Solver tab: the sheet name over its four parts, the run's options, the time scale and the
# start and stop buttons, in six rows that fit the shortest pad. Each field names itself in
# its top corner. The options keep their values under their "Solver." keys.
def caption(name, value, x, y, w=150, size=24):
    return {"name": name, "transform": rect(sizeDelta=[w, 72], anchoredPosition=[x, y]),
            "components": [text(value, size, color="Caption", align="MiddleLeft")]}

def corner_caption(value):
    return {"name": "Caption", "transform": rect(anchorMin=[0, 1], anchorMax=[1, 1], sizeDelta=[-28, 32],
                                                 anchoredPosition=[0, -19]),
            "components": [text(value, 24, color="Caption", align="MiddleLeft")]}

def solver_field(name, title, x, y, key=None, value="", placeholder=""):
    components = [image("BackdropDeep", "Kit/Panel", raycast=True, sliced=True),
                  {"type": "InputField", "properties": {
                      "contentType": "Standard", "characterLimit": 40, "transition": "None", "text": value,
                      "textComponent": ref(name + "/Text", "Text"), "placeholder": ref(name + "/Placeholder", "Text"),
                      "caret": ref(name + "/Caret", "Image")}}]
    if key is not None:
        components.append({"type": "CheatPadInputField", "properties": {"key": key, "text": ref(name + "/Text", "Text")}})
    inner = dict(anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[-28, -36], anchoredPosition=[0, -16])
    t = text(value, 27, font="Comfortaa-Bold", align="MiddleLeft")
    t["properties"]["wordWrap"] = False
    return {
        "name": name, "transform": rect(sizeDelta=[300, 80], anchoredPosition=[x, y]), "components": components,
        "children": [
            corner_caption(title),
            {"name": "Placeholder", "transform": rect(**inner),
             "components": [text(placeholder, 25, color="Caption@0.6", align="MiddleLeft")]},
            {"name": "Text", "transform": rect(**inner), "components": [t]},
            {"name": "Caret", "active": False, "transform": rect(sizeDelta=[4, 36]),
             "components": [image("Teal")]}]}

def solver_slider(name, title, x, y, lo, hi, value, whole, key):
    return {"name": name, "transform": rect(sizeDelta=[300, 80], anchoredPosition=[x, y]),
            "components": [image("BackdropDeep", "Kit/Panel", raycast=True, sliced=True),
                           {"type": "Slider", "properties": {"minValue": lo, "maxValue": hi, "value": value,
                                                             "wholeNumbers": whole,
                                                             "fillRect": ref(name + "/Track/Fill", "RectTransform")}},
                           {"type": "CheatPadSliderField", "properties": {
                               "key": key, "isInteger": whole, "slider": ref(name, "Slider"),
                               "sliderText": ref(name + "/Label", "Text")}}],
            "children": [
                # The value's bar runs along the bottom edge, clear of the texts.
                {"name": "Track", "transform": rect(anchorMin=[0, 0], anchorMax=[1, 0], sizeDelta=[-28, 6],
                                                    anchoredPosition=[0, 7]),
                 "components": [image("Caption@0.3", "Kit/Pill", sliced=True)],
                 "children": [{"name": "Fill", "transform": rect(anchorMin=[0, 0], anchorMax=[0.5, 1], sizeDelta=[0, 0]),
                               "components": [image("Teal", "Kit/Pill", sliced=True)]}]},
                corner_caption(title),
                {"name": "Label", "transform": rect(anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[-28, -38],
                                                    anchoredPosition=[0, -10]),
                 "components": [text("", 27, font="Comfortaa-Bold", align="MiddleLeft")]}]}

def solver_toggle(name, title, x, y, key):
    return [caption(name + "Caption", title, x - 68, y, w=136),
            {"include": "KitToggle", "name": name,
             "transform": {"anchoredPosition": [x + 78, y], "sizeDelta": [144, 80]},
             "overrides": {"": {"Toggle": {"isOn": False}}},
             "components": [{"type": "CheatPadToggle", "properties": {"key": key, "toggle": ref(name, "Toggle")}}]}]

def kit_button(kind, name, label, x, y):
    return {"include": kind, "name": name,
            "transform": {"type": "RectTransform", "sizeDelta": [140, 80], "anchoredPosition": [x, y]},
            "overrides": {"Label": {"Text": {"text": label, "fontSize": 30},
                                    "LocalizationText": {"textKey": "__NONE__"}}}}

L, R = -156, 156
ROWS = [198 - 88 * i for i in range(6)]
solver_view = {
    "name": "SolverView",
    "transform": stretch(),
    "components": [
        {"type": "KVRecycler"},
        {"type": "SolverView", "properties": {
            "sheetNameHandler": ref("SheetName", "SheetNameHandler"),
            "customLabel": ref("Label", "CheatPadInputField"), "operatorName": ref("Operator", "CheatPadInputField"),
            "levels": ref("Levels", "CheatPadInputField"), "randomMode": ref("RandomMode", "CheatPadToggle"),
            "randomModeCount": ref("RandomCount", "CheatPadSliderField"),
            "advanceAfterWinning": ref("AdvanceAfterWinning", "CheatPadToggle"),
            "playCountText": ref("PlayCount", "CheatPadInputField"),
            "allowedMoveMultiplier": ref("MoveMultiplier", "CheatPadSliderField"),
            "solveButton": ref("StartButton", "Button"), "stopButton": ref("StopButton", "Button"),
            "timeScale": ref("TimeScale", "Slider")}}],
    "children": [
        {"name": "SheetName", "transform": rect(sizeDelta=[612, 36], anchoredPosition=[0, 264]),
         "components": [text("", 26, color="TealBright"),
                        {"type": "SheetNameHandler", "properties": {
                            "sheetName": ref("SheetName", "Text"), "date": ref("Date", "InputField"),
                            "jobNumber": ref("Job", "InputField"),
                            "customLabel": ref("Label", "CheatPadInputField"),
                            "operatorName": ref("Operator", "CheatPadInputField")}}]},
        solver_field("Date", "Date", L, ROWS[0], placeholder="yyyyMMdd"),
        solver_field("Job", "Job number", R, ROWS[0], placeholder="1"),
        solver_field("Label", "Label", L, ROWS[1], key="Solver.CustomLabel", placeholder="smoke"),
        solver_field("Operator", "Operator", R, ROWS[1], key="Solver.OperatorName", placeholder="name"),
        solver_field("Levels", "Levels", L, ROWS[2], key="Solver.Levels", placeholder="1-10"),
        solver_field("PlayCount", "Plays per level", R, ROWS[2], key="Solver.PlayCount", value="1"),
    ] + solver_toggle("RandomMode", "Random pick", L, ROWS[3], "Solver.RandomMode") + [
        solver_slider("RandomCount", "Levels picked", R, ROWS[3], 1, 50, 10, True, "Solver.RandomModeCount"),
    ] + solver_toggle("AdvanceAfterWinning", "Next level\nafter a win", L, ROWS[4], "Solver.AdvanceAfterWinning") + [
        solver_slider("MoveMultiplier", "Move multiplier", R, ROWS[4], 1, 5, 3, False, "Solver.MoveMultiplier"),
        solver_slider("TimeScale", "Time scale", L, ROWS[5], 1, 10, 1, True, ""),
        kit_button("KitPrimaryButton", "StartButton", "Start", R - 76, ROWS[5]),
        kit_button("KitSecondaryButton", "StopButton", "Stop", R + 76, ROWS[5])],
}

for template in [hot_key_view, pad, tab, cheat_button, cheat_view, solver_view]:
    with open("assets/Templates/%s.json" % template["name"], "w") as out:
        json.dump(template, out, indent=1, ensure_ascii=False)
        out.write("\n")
