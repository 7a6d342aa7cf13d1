// Settings in the page's address, named like kelvane-batch's options, so that
// `index.html?seed=42&fish-breed=3` is the run `kelvane-batch --seed 42 --fish-breed 3`
// prints; and the address of the run on the page (the address bar and "link to this run").
//
// The address is read strictly, with the batch runner's ranges: a value that is not a
// whole number in its range, an unknown name or a name given twice is refused with a
// message that names it, and that setting keeps its default (the seed: one is drawn).
//
// A run's address holds the seed and the settings its population was placed with. An
// edit changed since then is carried as `edited-NAME`: opening the address places the
// same population and then shows the edit as it was changed.
const INT32_MAX = 2 ** 31 - 1;
const EDITED = "edited-";
// The page's own switches: the page without its panel for a course page.
const PAGE_SWITCHES = ["embed"];

// The names the address knows and how each is read, from the rules' parameters as the
// module gives them (PageModel.parameters: flag, lowest, highest, isSwitch; the batch
// runner's names and ranges) and the settings of the run and the page beside them.
// numbers: {name: [lowest, highest]}; switches: given alone or as 1/true to turn on,
// 0/false to turn off; placed: the settings of the placement that can be changed
// afterwards (the page's pace settings, delay and step width, are carried as they are).
export function addressNames(parameters) {
  const rules = parameters.filter((parameter) => !parameter.isSwitch);
  const numbers = {
    "seed": [0, 2 ** 32 - 1],
    ...Object.fromEntries(rules.map(({flag, lowest, highest}) => [flag, [lowest, highest]])),
    "step-width": [1, INT32_MAX],
    "delay": [-(2 ** 31), INT32_MAX],
  };
  const switches = [...parameters.filter((parameter) => parameter.isSwitch).map(({flag}) => flag),
                    "no-stop"];
  const placed = [...parameters.map(({flag}) => flag), "no-stop"];
  const all = [...Object.keys(numbers), ...switches, ...placed.map((name) => EDITED + name),
               ...PAGE_SWITCHES];
  return {numbers, switches, placed, all};
}

// A name or a value as a message shows it: a long one is cut, so that an address of
// thousands of characters neither widens the page nor hides the rest of the message.
const SHOWN_LENGTH = 40;
function shown(text) {
  return text.length > SHOWN_LENGTH ? `${text.slice(0, SHOWN_LENGTH)}… (${text.length} characters)`
                                    : text;
}

function readNumber(names, name, text) {
  const [lowest, highest] = names.numbers[name];
  if (!/^-?[0-9]+$/.test(text)) {
    return {problem: `'${shown(text)}' is not a whole number`};
  }
  const value = Number(text);
  if (!Number.isSafeInteger(value) || value < lowest || value > highest) {
    return {problem: `${shown(text)} is not in ${lowest}..${highest}`};
  }
  return {value};
}

function readSwitch(text) {
  if (text === "" || text === "1" || text === "true") {
    return {value: true};
  }
  if (text === "0" || text === "false") {
    return {value: false};
  }
  return {problem: `'${shown(text)}' is neither 1 nor 0 (true or false)`};
}

function baseName(name) {
  return name.startsWith(EDITED) ? name.slice(EDITED.length) : name;
}

function read(names, name, text) {
  const base = baseName(name);
  return names.switches.includes(base) || PAGE_SWITCHES.includes(base) ? readSwitch(text)
                                                                       : readNumber(names, base, text);
}

// The pairs of a query string as typed: a '+' stays a '+' (it is no space in a number), and
// a malformed %-escape is kept as it stands.
function pairs(search) {
  const decode = (text) => {
    try {
      return decodeURIComponent(text);
    } catch {
      return text;
    }
  };
  return search.replace(/^\?/, "").split("&").filter((part) => part !== "").map((part) => {
    const at = part.indexOf("=");
    return at < 0 ? [decode(part), ""] : [decode(part.slice(0, at)), decode(part.slice(at + 1))];
  });
}

// The settings given by a query string: {settings: {name: value}, edited: {name: value},
// problems: [text]}; one message for each name at fault, however often it is given.
// names: from addressNames.
export function readAddress(search, names) {
  const settings = {};
  const edited = {};
  const problems = [];
  const given = new Map();  // name: how often
  const unknown = new Set();
  for (const [name] of pairs(search)) {
    given.set(name, (given.get(name) ?? 0) + 1);
  }
  for (const [name, text] of pairs(search)) {
    const kept = name === "seed" ? "a seed is drawn at random" : "the default is kept";
    if (!names.all.includes(name)) {
      if (!unknown.has(name)) {
        unknown.add(name);
        problems.push(`The address names '${shown(name)}', which is no setting here ` +
                      `(known: ${names.all.filter((known) => !known.startsWith(EDITED)).join(", ")}).`);
      }
      continue;
    }
    if (given.get(name) > 1) {
      if (given.get(name) !== Infinity) {
        problems.push(`The address gives ${name} more than once (${given.get(name)} times); ${kept}.`);
        given.set(name, Infinity);
      }
      continue;
    }
    const reading = read(names, name, text);
    if (reading.problem) {
      problems.push(`${name} in the address: ${reading.problem}; ${kept}.`);
    } else if (name.startsWith(EDITED)) {
      edited[baseName(name)] = reading.value;
    } else {
      settings[name] = reading.value;
    }
  }
  return {settings, edited, problems};
}

// The address of a run: its seed, the settings it was placed with that differ from their
// defaults, the edits changed since (`edited`, by name) and the page's own settings
// (`page`: delay, step width and the embed switch, left out at their defaults).
export function runAddress(names, base, seed, placed, edited, page, defaults) {
  const query = new URLSearchParams({seed: String(seed)});
  const add = (name, value) => {
    if (names.switches.includes(baseName(name)) || PAGE_SWITCHES.includes(name)) {
      if (value || name.startsWith(EDITED)) {
        query.set(name, value ? "1" : "0");
      }
    } else if (name.startsWith(EDITED) || value !== defaults[name]) {
      query.set(name, String(value));
    }
  };
  for (const name of names.placed) {
    add(name, placed[name]);
  }
  for (const name of names.placed) {
    if (name in edited) {
      add(EDITED + name, edited[name]);
    }
  }
  for (const [name, value] of Object.entries(page)) {
    add(name, value);
  }
  return `${base}?${query}`;
}
