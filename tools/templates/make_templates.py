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
# start and stop buttons. The options keep their values under their "Solver." keys.
def caption(name, value, x, y, w=280):
    return {"name": name, "transform": rect(sizeDelta=[w, 44], anchoredPosition=[x, y]),
            "components": [text(value, 24, color="Caption", align="MiddleLeft")]}

def solver_field(name, title, x, y, w, key=None, value="", placeholder=""):
    components = [image("BackdropDeep", "Kit/Panel", raycast=True, sliced=True),
                  {"type": "InputField", "properties": {
                      "contentType": "Standard", "characterLimit": 40, "transition": "None", "text": value,
                      "textComponent": ref(name + "/Text", "Text"), "placeholder": ref(name + "/Placeholder", "Text"),
                      "caret": ref(name + "/Caret", "Image")}}]
    if key is not None:
        components.append({"type": "CheatPadInputField", "properties": {"key": key, "text": ref(name + "/Text", "Text")}})
    inner = dict(anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[-32, -8], anchoredPosition=[0, 0])
    t = text(value, 28, font="Comfortaa-Bold")
    t["properties"]["wordWrap"] = False
    return [caption(name + "Caption", title, x, y + 54, w), {
        "name": name, "transform": rect(sizeDelta=[w, 64], anchoredPosition=[x, y]), "components": components,
        "children": [
            {"name": "Placeholder", "transform": rect(**inner), "components": [text(placeholder, 26, color="Caption")]},
            {"name": "Text", "transform": rect(**inner), "components": [t]},
            {"name": "Caret", "active": False, "transform": rect(sizeDelta=[4, 40]),
             "components": [image("Teal")]}]}]

def solver_slider(name, x, y, w, lo, hi, value, whole, key):
    return {"name": name, "transform": rect(sizeDelta=[w, 56], anchoredPosition=[x, y]),
            "components": [image("BackdropDeep", "Kit/Pill", raycast=True, sliced=True),
                           {"type": "Slider", "properties": {"minValue": lo, "maxValue": hi, "value": value,
                                                             "wholeNumbers": whole, "fillRect": ref(name + "/Fill", "RectTransform")}},
                           {"type": "CheatPadSliderField", "properties": {
                               "key": key, "isInteger": whole, "slider": ref(name, "Slider"),
                               "sliderText": ref(name + "/Label", "Text")}}],
            "children": [
                {"name": "Fill", "transform": rect(anchorMin=[0, 0], anchorMax=[0.5, 1], sizeDelta=[-8, -8]),
                 "components": [image("Teal", "Kit/ProgressFill", sliced=True)]},
                {"name": "Label", "transform": stretch(), "components": [text("", 26, font="Comfortaa-Bold"), shadow()]}]}

def solver_toggle(name, x, y, key):
    return {"include": "KitToggle", "name": name,
            "transform": {"anchoredPosition": [x, y], "sizeDelta": [120, 64]},
            "overrides": {"": {"Toggle": {"isOn": False}}},
            "components": [{"type": "CheatPadToggle", "properties": {"key": key, "toggle": ref(name, "Toggle")}}]}

def kit_button(kind, name, label, x, y):
    return {"include": kind, "name": name,
            "transform": {"type": "RectTransform", "sizeDelta": [250, 96], "anchoredPosition": [x, y]},
            "overrides": {"Label": {"Text": {"text": label}, "LocalizationText": {"textKey": "__NONE__"}}}}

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
        {"name": "Title", "transform": rect(sizeDelta=[560, 56], anchoredPosition=[0, 406]),
         "components": [text("Level solver", 34, font="Comfortaa-Bold"), shadow()]},
        {"name": "SheetName", "transform": rect(sizeDelta=[600, 44], anchoredPosition=[0, 356]),
         "components": [text("", 26, color="TealBright"),
                        {"type": "SheetNameHandler", "properties": {
                            "sheetName": ref("SheetName", "Text"), "date": ref("Date", "InputField"),
                            "jobNumber": ref("Job", "InputField"),
                            "customLabel": ref("Label", "CheatPadInputField"),
                            "operatorName": ref("Operator", "CheatPadInputField")}}]},
    ] + solver_field("Date", "Date", -150, 250, 284, placeholder="yyyyMMdd")
      + solver_field("Job", "Job number", 150, 250, 284, placeholder="1")
      + solver_field("Label", "Label", -150, 140, 284, key="Solver.CustomLabel", placeholder="label")
      + solver_field("Operator", "Operator", 150, 140, 284, key="Solver.OperatorName", placeholder="name")
      + solver_field("Levels", "Levels", -150, 30, 284, key="Solver.Levels", placeholder="1-10")
      + solver_field("PlayCount", "Plays per level", 150, 30, 284, key="Solver.PlayCount", value="1") + [
        caption("RandomModeCaption", "Random pick", -150, -56),
        solver_toggle("RandomMode", 22, -56, "Solver.RandomMode"),
        solver_slider("RandomCount", 186, -56, 220, 1, 50, 10, True, "Solver.RandomModeCount"),
        caption("AdvanceCaption", "Next level after a win", -150, -136),
        solver_toggle("AdvanceAfterWinning", 22, -136, "Solver.AdvanceAfterWinning"),
        caption("MoveMultiplierCaption", "Move multiplier", -150, -216),
        solver_slider("MoveMultiplier", 130, -216, 330, 1, 5, 3, False, "Solver.MoveMultiplier"),
        caption("TimeScaleCaption", "Time scale", -150, -292),
        solver_slider("TimeScale", 130, -292, 330, 1, 10, 1, True, ""),
        kit_button("KitPrimaryButton", "StartButton", "Start", -135, -384),
        kit_button("KitSecondaryButton", "StopButton", "Stop", 135, -384)],
}

for template in [hot_key_view, pad, tab, cheat_button, cheat_view, solver_view]:
    with open("assets/Templates/%s.json" % template["name"], "w") as out:
        json.dump(template, out, indent=1, ensure_ascii=False)
        out.write("\n")
