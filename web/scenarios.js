// Named scenarios for a lesson: a seed and settings in the address's names, and one
// sentence of what to watch.
export const SCENARIOS = [
  {name: "steady-cycles", title: "Steady cycles", query: "seed=42&fish-breed=3&shark-breed=10",
   note: "Fish and sharks rise and fall in turn, the sharks a little behind the fish; " +
         "watch the loop the two draw against each other."},
  {name: "fish-die-out", title: "Fish die out", query: "seed=3&fish-breed=9&shark-breed=3&fasting=8",
   note: "Sharks breed fast and go long without food: within a few chronons they have eaten " +
         "every fish, and the run stops."},
  {name: "sharks-starve", title: "Sharks starve", query: "seed=2&fish-percent=1&fish-breed=12&fasting=1",
   note: "Sharks that starve after one chronon die out at once, and the fish fill the sea."},
  {name: "variant-2", title: "Variant 2", query: "seed=5&variant2=1",
   note: "A meal lowers a shark's hunger by 4 instead of ending it: compare how far the fish " +
         "fall here with the same seed without variant 2."},
];
